/*
 * Feeds the bytes in order to a matcher and turns the end of the first whole match into the
 * block's position.
 */
#include "configure/signature_search.h"

namespace configure {

std::optional<std::uint32_t> find_settings_block(std::span<const std::uint8_t> bytes,
                                                 std::string_view signature) {
  SignatureMatcher matcher(signature);
  for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
    if (matcher.feed(bytes[pos])) {
      // A last character at 99 gives 101.
      return static_cast<std::uint32_t>(pos) + kBlockAfterSignatureEnd;
    }
  }
  return std::nullopt;
}

}  // namespace configure
