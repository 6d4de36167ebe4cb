#pragma once
// KTVOICE's help: one table of six pages for every screen.
#include "screen/menu.h"

namespace voice {

screen::HelpTable voice_help();

// Start pages of the screens and items.
inline constexpr int kHelpCommandsPage = 0;
inline constexpr int kHelpDialFirstPage = 3;
inline constexpr int kHelpDialPresetPage = 4;
inline constexpr int kHelpNewNumberPage = 5;

}  // namespace voice
