#pragma once
// Function-key menus and the help pager.
#include <cstdint>
#include <span>
#include <string_view>

#include "screen/window.h"

namespace screen {

// Six characters an item: a two-character key label ("F1") and a four-character name.
using MenuItems = std::span<const std::string_view>;

// Labels in the highlight attribute and names in the text attribute; the
// selected item the other way round. Small window: item i on work-area row i of
// the menu column; full-screen view: row 23, item i from column 10 i.
void draw_menu(const Window& w, MenuItems items, std::uint16_t selected);

// Lines of pages; a null pointer ends a page, two in a row end the table.
using HelpTable = std::span<const char* const>;

// Shows every page once from start_page on, wrapping after the last, until a
// key is pressed on the page before the start page or ESC on any; the screen
// it found (full-screen view included) comes back.
void show_help(const Window& w, HelpTable table, int start_page);

// Pages in a table.
int help_page_count(HelpTable table);

// The status texts the pager shows.
inline constexpr std::string_view kHelpMoreText = "Any key for more, ESC to exit.";
inline constexpr std::string_view kHelpEndText = "End of Help.  Any key to exit.";

}  // namespace screen
