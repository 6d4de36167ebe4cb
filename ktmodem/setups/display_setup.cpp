// SETUP D: the screen mode asked for, the menu line, the terminal type, the
// local echo and the automatic line feed.
#include <array>

#include "ktmodem/help_table.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/setups/setup_screen.h"
#include "ktmodem/setups/setups.h"

namespace modem {

namespace {

constexpr std::array<std::string_view, 4> kTerminalParts = {"DUMB TERMINAL   ", "VT52 TERMINAL   ",
                                                            "VT100 TERMINAL  ", "ANSI TERMINAL   "};

class DisplaySetup final : public SetupScreen {
 public:
  DisplaySetup(pc::Machine& machine, std::uint16_t data_segment)
      : SetupScreen(machine, data_segment, "SETUP D",
                    modem_data(machine, data_segment).setups.display_selection, kHelpDisplayPage),
        full_(w.full_screen()) {}

  std::uint16_t switch_request() const { return switch_request_ ? 1 : 0; }

 private:
  // The view there will be when the setup is left.
  bool full_after() const { return full_ != switch_request_; }

  SetupMenu menu() const override {
    return {"F1HELP", full_after() ? "F2MINI" : "F2FULL", "F3MENU", "F4TERM", "F5ECHO", "F6LINE"};
  }

  std::string message() const override {
    const OnlineState& o = d.online;
    std::string text = full_after() ? "FULL  " : "MINI  ";
    text += o.current_menus_off != 0 ? "MENUS OFF  " : "MENUS ON   ";
    if (d.current_terminal < kTerminalParts.size()) text += kTerminalParts[d.current_terminal];
    text += o.echo_on != 0 ? "ECHO ON   " : "ECHO OFF  ";
    text += o.terminal.auto_linefeed != 0 ? "AUTO LF ON   " : "AUTO LF OFF  ";
    text += "ESC to exit";
    return text;
  }

  // While entry 0's settings are current, the menu line and the terminal type
  // set here become its stored ones: they come back when entry 0 is selected
  // again after another entry.
  bool entry_zero_current() const { return d.online.last_entry == settings::kNewNumberEntry; }

  bool run_item(int item) override {
    OnlineState& o = d.online;
    settings::ModemSettingsBlock& b = d.settings.block;
    switch (item) {
      case 1:
        switch_request_ = !switch_request_;
        break;
      case 2:
        o.current_menus_off = o.current_menus_off != 0 ? 0 : 1;
        if (entry_zero_current()) b.menus_off[0] = o.current_menus_off;
        break;
      case 3:
        // DUMB, VT52, VT100 and round again; ANSI (set in config.dwv) and
        // any other value go on to DUMB.
        d.current_terminal = static_cast<std::uint16_t>(
            d.current_terminal < kTerminalVt100 ? d.current_terminal + 1 : kTerminalDumb);
        if (entry_zero_current()) b.entry_terminal[0] = d.current_terminal;
        break;
      case 4:
        o.echo_on = o.echo_on != 0 ? 0 : 1;
        break;
      default:
        o.terminal.auto_linefeed = o.terminal.auto_linefeed != 0 ? 0 : 1;
        break;
    }
    return true;
  }

  bool full_;
  bool switch_request_ = false;
};

}  // namespace

std::uint16_t display_setup(pc::Machine& m, std::uint16_t ds) {
  DisplaySetup setup(m, ds);
  setup.run();
  return setup.switch_request();
}

}  // namespace modem
