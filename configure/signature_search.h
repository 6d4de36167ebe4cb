#pragma once
// Finds a settings block behind its signature, byte by byte from the start of
// the executable. A byte that breaks a partial match is not compared with the
// signature's first character again, so a signature directly preceded by its
// own first character is not found there.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace configure {

class SignatureMatcher {
 public:
  explicit SignatureMatcher(std::string_view signature) : signature_(signature) {}

  // Feeds the next byte; true once the whole signature has been seen.
  bool feed(std::uint8_t byte) {
    if (byte == static_cast<std::uint8_t>(signature_[matched_])) {
      ++matched_;
    } else {
      matched_ = 0;
    }
    return matched_ == signature_.size();
  }

 private:
  std::string_view signature_;
  std::size_t matched_ = 0;
};

// The block starts two bytes past the signature's last character (the byte
// between is its zero byte, which is not tested).
inline constexpr std::uint32_t kBlockAfterSignatureEnd = 2;

// Position of the block behind the first whole occurrence, or nullopt.
std::optional<std::uint32_t> find_settings_block(std::span<const std::uint8_t> bytes,
                                                 std::string_view signature);

}  // namespace configure
