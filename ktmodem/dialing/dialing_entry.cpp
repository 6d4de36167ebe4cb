/*
 * Picks the far pointers dial_number sends for an entry, with a null pointer meaning that step is
 * left out.
 */
#include "ktmodem/dialing/dialing_entry.h"

#include "ktmodem/ktmodem_window.h"

namespace modem {

namespace {

pc::FarPtr used_text(std::uint16_t ds, std::uint8_t flag, const settings::DialText& text,
                     std::uint16_t offset) {
  return flag != 0 && !text.view().empty() ? pc::FarPtr{ds, offset} : pc::FarPtr{};
}

}  // namespace

// Entry n only switches the prefix on or off; the text is shared, and n is not range-checked.
pc::FarPtr entry_pbx(pc::Machine& m, std::uint16_t ds, int n) {
  const settings::DialSettings& dial = modem_data(m, ds).settings.block.dial;
  return used_text(ds, dial.entry_pbx[n], dial.pbx_prefix, kPbxPrefixOffset);
}

pc::FarPtr entry_access(pc::Machine& m, std::uint16_t ds, int n) {
  const settings::DialSettings& dial = modem_data(m, ds).settings.block.dial;
  return used_text(ds, dial.entry_ld[n], dial.access_code, kAccessCodeOffset);
}

}  // namespace modem
