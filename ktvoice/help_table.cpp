/*
 * Holds the pop-up's help text as one flat array of lines, divided into pages by null pointers,
 * and hands it out through a single function. Pages carry no number of their own: their order
 * fixes it, so adding or moving one means changing the start-page constants in the header. An
 * empty string is a blank line and does not end a page.
 */
#include "ktvoice/help_table.h"

namespace voice {

namespace {

// Lines are written from work-area column 1; nullptr ends a page, two end the table.
constexpr const char* kHelp[] = {
    // 0
    "     VOICE Commands",
    "",
    "ESC      Exit",
    "ALT F    Feed # and call time",
    "ALT V    Exit and feed ALT V",
    nullptr,
    // 1
    "     Commands (cont.)",
    "",
    "CTRL \x1A/\x1B    Move window",
    "numpad +/-  Choose menu item",
    "CTRL E      Execute command",
    "CTRL C      Turn color on/off",
    nullptr,
    // 2
    " Connect your modem",
    " as described in your",
    " modem users manual.",
    nullptr,
    // 3
    " DIAL FIRST NUMBER - F2",
    "",
    "Dials the number at the",
    "cursor position on the",
    "application screen, or",
    "the last number dialed.",
    nullptr,
    // 4
    "DIAL PRESET NUMBER - F3 F4 F5",
    "",
    "Dials number from a list",
    "set by DWVSETUP, using preset",
    "PBX and long distance service",
    "(LDS) numbers, if specified.",
    nullptr,
    // 5
    " DIAL NEW NUMBER - F6",
    "",
    "Prompts for a new number and",
    "lets you change PBX and LDS.",
    nullptr,
    nullptr,
};

}  // namespace

screen::HelpTable voice_help() { return kHelp; }

}  // namespace voice
