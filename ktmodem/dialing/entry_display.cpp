/*
 * Loads an entry's stored display settings into the live ones and remembers which entry they came
 * from.
 */
#include "ktmodem/dialing/entry_display.h"

#include "ktmodem/ktmodem_window.h"

namespace modem {

void select_entry_display(pc::Machine& m, std::uint16_t ds, int n) {
  KtModemData& d = modem_data(m, ds);
  const settings::ModemSettingsBlock& b = d.settings.block;
  const auto entry = static_cast<std::size_t>(n);
  if (n != d.online.last_entry) {
    d.current_screen_mode = b.entry_screen[entry];
    d.current_terminal = b.entry_terminal[entry];
    d.online.current_menus_off = b.menus_off[entry];
  }
  // Just the low byte is kept, so n must stay below 256.
  d.online.last_entry = static_cast<pc::u8>(n);
}

}  // namespace modem
