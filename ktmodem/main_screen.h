#pragma once
// KTMODEM's main screen: the directory of the four entries, the function-key
// menu, and the key loop that is the pop-up's home.
#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace modem {

inline constexpr std::string_view kMainTitle = " MODEM ";
inline constexpr std::string_view kMainTitleAfterHelp = "  MODEM ";
inline constexpr std::string_view kMainStatus = "F1 for Help.  ESC to Exit.";

void draw_main_screen(pc::Machine& m, std::uint16_t data_segment);

// Draws the screen and runs its keys until the pop-up ends.
[[noreturn]] void run_main_screen(pc::Machine& m, std::uint16_t data_segment);

// The BAUD and PARITY columns for a speed code and a line code.
std::string_view baud_text(std::uint8_t speed_code);
std::string_view parity_text(std::uint8_t line_code);
// The parity as one letter, as the dial screen and the new-number entry show it.
std::string_view parity_letter(std::uint8_t line_code);

}  // namespace modem
