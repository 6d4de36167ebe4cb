#pragma once
// KTMODEM's help: one table of eleven pages for every screen.
#include <cstdint>

#include "screen/menu.h"

namespace modem {

screen::HelpTable modem_help();

// Start pages of the screens.
inline constexpr int kHelpCommandsPage = 0;
inline constexpr int kHelpDialNumberPage = 2;
inline constexpr int kHelpDialPresetPage = 3;
inline constexpr int kHelpNewNumberPage = 4;
inline constexpr int kHelpOnLinePage = 5;
inline constexpr int kHelpMarkingPage = 8;
inline constexpr int kHelpCommunicationsPage = 9;
inline constexpr int kHelpDisplayPage = 10;

// The page for the highlighted item of the main menu.
int main_menu_help_page(std::uint16_t menu_selection);

}  // namespace modem
