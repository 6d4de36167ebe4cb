/*
 * Brings names from program text, FCB bytes and host folders into one form, eleven blank-padded
 * upper-case characters, and compares and combines them there. Text goes through parse, which
 * fills the two parts separately; a host name takes the same path and must then turn back into the
 * same text. FCB bytes are already laid out, so they are only upper-cased and checked. Matching
 * and renaming work position by position and know only '?', since parsing has expanded '*'.
 */
#include "pc/dos/dos_files_names.h"

#include <algorithm>

namespace pc::dos_names {

namespace {

// Includes the wildcards and the dot, so code that allows wildcards must test for them before
// asking is_name_char.
constexpr std::string_view kForbidden = ".\"/\\[]:|<>+=;,*? ";

constexpr std::array<std::string_view, 12> kDevices = {
    "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Fills one part of the name from text; false on a character DOS refuses.
bool fill_part(std::string_view text, char* out, std::size_t size, bool wildcards) {
  std::fill(out, out + size, ' ');
  for (std::size_t i = 0; i < text.size() && i < size; ++i) {
    char c = upper(text[i]);
    if (c == '*' && wildcards) {
      std::fill(out + i, out + size, '?');
      return true;
    }
    if (c == '?' && wildcards) {
      out[i] = c;
      continue;
    }
    if (!is_name_char(static_cast<std::uint8_t>(c))) return false;
    out[i] = c;
  }
  // Characters past the part's length are dropped, but must still be valid.
  for (std::size_t i = size; i < text.size(); ++i) {
    char c = upper(text[i]);
    bool wild = wildcards && (c == '*' || c == '?');
    if (!wild && !is_name_char(static_cast<std::uint8_t>(c))) return false;
  }
  return true;
}

// A blank-padded field: characters, then only blanks.
bool valid_field(const char* p, std::size_t size, bool wildcards, bool may_be_empty) {
  std::size_t n = 0;
  while (n < size && p[n] != ' ') ++n;
  if (n == 0 && !may_be_empty) return false;
  for (std::size_t i = 0; i < n; ++i) {
    bool wild = wildcards && p[i] == '?';
    if (!wild && !is_name_char(static_cast<std::uint8_t>(p[i]))) return false;
  }
  // A character after the first blank is refused here, so "A B" is no valid field.
  for (std::size_t i = n; i < size; ++i) {
    // '?' may pad a pattern ("*" fills the field with it).
    if (p[i] != ' ' && !(wildcards && p[i] == '?')) return false;
  }
  return true;
}

std::string trimmed(const char* p, std::size_t size) {
  std::size_t n = size;
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string(p, n);
}

}  // namespace

std::string FileName::text() const {
  std::string name = trimmed(chars.data(), 8);
  std::string ext = trimmed(chars.data() + 8, 3);
  return ext.empty() ? name : name + "." + ext;
}

bool FileName::has_wildcards() const {
  return std::find(chars.begin(), chars.end(), '?') != chars.end();
}

bool is_name_char(std::uint8_t c) {
  return c > 0x20 && c < 0x7F && kForbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

std::optional<FileName> parse(std::string_view text, bool wildcards) {
  std::size_t dot = text.find('.');
  std::string_view name = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  // "A.B.C" fails because its extension would be "B.C", and ".TXT" because its name is empty.
  // "NAME." passes and equals "NAME".
  if (name.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
  FileName f;
  if (!fill_part(name, f.chars.data(), 8, wildcards) ||
      !fill_part(ext, f.chars.data() + 8, 3, wildcards))
    return std::nullopt;
  return f;
}

std::optional<FileName> from_host(std::string_view host_name) {
  std::string up(host_name);
  std::transform(up.begin(), up.end(), up.begin(), upper);
  auto f = parse(up, false);
  // parse cuts long parts, so "LONGFILENAME.TXT" comes back as "LONGFILE.TXT" and is refused.
  // Without the comparison, several host files could appear under one DOS name.
  if (!f || f->text() != up || is_device(*f)) return std::nullopt;
  return f;
}

std::optional<FileName> from_fcb(const std::uint8_t* bytes, bool wildcards) {
  FileName f;
  for (std::size_t i = 0; i < 11; ++i) f.chars[i] = upper(static_cast<char>(bytes[i]));
  if (!valid(f, wildcards)) return std::nullopt;
  return f;
}

bool valid(const FileName& name, bool wildcards) {
  return valid_field(name.chars.data(), 8, wildcards, false) &&
         valid_field(name.chars.data() + 8, 3, wildcards, true);
}

bool is_device(const FileName& name) {
  std::string base = trimmed(name.chars.data(), 8);
  return std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end();
}

bool matches(const FileName& pattern, const FileName& name) {
  // "A*" has a blank extension, so it matches "A" and "AB" but not "A.TXT".
  for (std::size_t i = 0; i < 11; ++i) {
    if (pattern.chars[i] != '?' && pattern.chars[i] != name.chars[i]) return false;
  }
  return true;
}

FileName apply_rename(const FileName& pattern, const FileName& old_name) {
  FileName f;
  for (std::size_t i = 0; i < 11; ++i)
    f.chars[i] = pattern.chars[i] == '?' ? old_name.chars[i] : pattern.chars[i];
  return f;
}

}  // namespace pc::dos_names
