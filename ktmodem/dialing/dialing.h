#pragma once
// Modem control and dialing: the Hayes set-up, the dial commands with the PBX
// prefix and the long-distance service, the connect result, and the DIALING
// window that redials until the carrier comes.
//
// Every operation takes the machine and KTMODEM's data segment. Texts are far
// pointers to zero-terminated text; the null pointer (0000:0000) stands for none.
#include <cstdint>

#include "pc/far_ptr.h"
#include "pc/machine.h"

namespace modem {

// How the dialer's waits (the modem settling after each set-up command, the
// second on hook, the long-distance waits, the wait after the dial commands)
// treat keys. Plain waits read none. On a dial screen ESC typed meanwhile
// hangs up and leaves the pop-up at once; the other keys stay typed ahead for
// the dial screen to take when the wait is over.
enum class DialWaits { plain, esc_leaves };

// Sets the modem up on the port at `port_speed_code` and `port_line_code`:
// extended result codes first when the speed is AUTO, then (at 2400 baud or
// slower, or AUTO) digit results, no echo, no escape, 1-second commas and a
// 45-second carrier wait. Nothing in test mode.
void modem_init(pc::Machine& m, std::uint16_t data_segment, DialWaits waits = DialWaits::plain);

// One dialing attempt: hangs up for a second, opens the port at speed OR line
// (which become the port's codes) and sends the dial commands. With an access
// number the call is dialed in three commands, `ld_delay` seconds apart.
// Nothing in test mode.
void dial_number(pc::Machine& m, std::uint16_t data_segment, pc::FarPtr pbx, pc::FarPtr access,
                 pc::FarPtr user, pc::FarPtr number, std::uint8_t speed, std::uint8_t line,
                 DialWaits waits = DialWaits::plain);

// dial_number for entry n (0 the typed number, 1-3 the presets) with its PBX and
// long-distance choices, AUTO dialed at 300 baud; then waits 5 seconds.
void dial_entry(pc::Machine& m, std::uint16_t data_segment, int n, pc::FarPtr user,
                pc::FarPtr number, std::uint8_t speed, std::uint8_t line,
                DialWaits waits = DialWaits::plain);

// Reads the modem's connect result and sets the port to the speed it reports:
// "1" 300 baud, "5" 1200 baud; CR and LF are skipped, anything else changes
// nothing. Gives up after kConnectResultWaitTicks without a byte.
void read_connect_result(pc::Machine& m, std::uint16_t data_segment);
inline constexpr std::uint32_t kConnectResultWaitTicks = 36;

// The DIALING window for entry n: dials, redials every `redial_interval`
// seconds and, when the carrier comes, hands the call to on-line mode. Returns
// when on-line mode does; Esc and the invocation key leave the pop-up instead.
void dial_screen(pc::Machine& m, std::uint16_t data_segment, int n);

}  // namespace modem
