#pragma once
// DOS file names in the form a directory entry holds them: eight and three
// characters, blank padded, upper case, '?' standing for any character.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::dos_names {

struct FileName {
  std::array<char, 11> chars{};  // name 0-7, extension 8-10

  std::string text() const;  // "NAME.EXT", or "NAME" without an extension
  bool has_wildcards() const;
  bool operator==(const FileName&) const = default;
  auto operator<=>(const FileName&) const = default;
};

// Characters DOS accepts in a name (besides the wildcards). Bytes from 80h up
// are refused: the host would see them in no known encoding.
bool is_name_char(std::uint8_t c);

// "NAME.EXT" (no drive, no path) as DOS reads it: upper-cased, a name part of
// one to eight characters and an extension of up to three, longer parts cut as
// DOS cuts them; with `wildcards`, '?' and '*' (the rest of the part) too.
std::optional<FileName> parse(std::string_view text, bool wildcards);

// The DOS name a host folder entry is seen under: only host names that already
// are an exact 8.3 name apart from letter case.
std::optional<FileName> from_host(std::string_view host_name);

// The eleven name bytes of a file-control block or directory entry.
std::optional<FileName> from_fcb(const std::uint8_t* bytes, bool wildcards);

// Characters, then only padding blanks, in each part; a name part not empty.
bool valid(const FileName& name, bool wildcards);

// CON, PRN, AUX, NUL, COMn, LPTn, CLOCK$ with any extension.
bool is_device(const FileName& name);

// '?' in the pattern matches any character, padding blanks included.
bool matches(const FileName& pattern, const FileName& name);

// The new name of a rename: '?' in the pattern keeps the old name's character.
// The result may be no valid name (a kept blank inside it); callers check.
FileName apply_rename(const FileName& pattern, const FileName& old_name);

}  // namespace pc::dos_names
