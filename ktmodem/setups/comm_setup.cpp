// SETUP C: the port's speed and parity, the break, test mode and XON/XOFF.
#include <algorithm>

#include "ktmodem/help_table.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/serial/serial_port_codes.h"
#include "ktmodem/setups/setup_screen.h"
#include "ktmodem/setups/setups.h"

namespace modem {

namespace {

constexpr SetupMenu kMenu = {"F1HELP", "F2BAUD", "F3PARI", "F4BRK ", "F5TEST", "F6XOFF"};

constexpr std::uint8_t kNoParity = 0x03;
constexpr std::uint8_t kEvenParity = 0x1A;
constexpr std::uint8_t kOddParity = 0x0A;

std::string_view speed_name(std::uint8_t code) {
  for (const SpeedTableEntry& e : speed_table)
    if (e.code == code) return e.name;
  return {};
}

// In table order; a code not in the table counts as AUTO, the last.
std::uint8_t next_speed(std::uint8_t code) {
  const auto it = std::find_if(speed_table.begin(), speed_table.end(),
                               [code](const SpeedTableEntry& e) { return e.code == code; });
  if (it == speed_table.end() || it + 1 == speed_table.end()) return speed_table.front().code;
  return (it + 1)->code;
}

std::uint8_t next_line_code(std::uint8_t code) {
  if (code == kEvenParity) return kOddParity;
  if (code == kOddParity) return kNoParity;
  return kEvenParity;
}

std::string_view parity_part(std::uint8_t code) {
  if (code == kEvenParity) return "E  ";
  if (code == kOddParity) return "O  ";
  return "N  ";
}

class CommSetup final : public SetupScreen {
 public:
  CommSetup(pc::Machine& machine, std::uint16_t data_segment)
      : SetupScreen(machine, data_segment, "SETUP C",
                    modem_data(machine, data_segment).setups.comm_selection,
                    kHelpCommunicationsPage) {}

 private:
  SetupMenu menu() const override { return kMenu; }

  std::string message() const override {
    const SerialPortState& s = d.serial;
    std::string text = "BAUD: ";
    text += speed_name(s.port_speed_code);
    text += "  PARITY: ";
    text += parity_part(s.port_line_code);
    text += s.test_mode != 0 ? "TEST ON  " : "         ";
    text += s.xon_xoff_enabled != 0 || s.flow_request != 0 ? "XON/XOFF: ON   " : "XON/XOFF: OFF  ";
    text += "ESC to exit";
    return text;
  }

  bool run_item(int item) override {
    SerialPortState& s = d.serial;
    switch (item) {
      case 1:
        s.port_speed_code = next_speed(s.port_speed_code);
        return true;
      case 2:
        s.port_line_code = next_line_code(s.port_line_code);
        return true;
      case 3:
        // The line stays in the break condition until the setup is left.
        send_break(serial_context(m, ds));
        return false;
      case 4:
        s.test_mode = s.test_mode != 0 ? 0 : 1;
        return true;
      default:
        // Off and on again also drops a request the handshake had pending.
        set_xon_xoff(serial_context(m, ds), s.xon_xoff_enabled == 0 && s.flow_request == 0);
        return true;
    }
  }
};

}  // namespace

// On line the port is opened again afterwards, which ends a break too; over
// the main screen nothing would, and the break would outlast the pop-up.
void comm_setup(pc::Machine& m, std::uint16_t ds) {
  CommSetup setup(m, ds);
  setup.run();
  end_break(serial_context(m, ds));
}

}  // namespace modem
