/*
 * Holds the help texts as one flat run of lines and maps main menu items to the page their help
 * starts on. A page has no stored number: it is counted by the terminators in front of it, so the
 * page constants in the header hold only while the order here stays the same. A page put in
 * between shifts the pages behind it, and their constants must move with it. A blank line within a
 * page is an empty string, since a null pointer would end the page there.
 */
#include "ktmodem/help_table.h"

#include <array>

namespace modem {

namespace {

// Lines are written from work-area column 1; nullptr ends a page, two end the table.
constexpr const char* kHelp[] = {
    // 0
    "                    MODEM Commands",
    "",
    "  ESC    Exit                    CTRL \x1A/\x1B      Move window",
    "  ALT F  Feed the marked text    numpad +/-  Choose menu item",
    "  ALT M  Feed ALT M and exit     CTRL E      Execute command",
    "                                 CTRL C      Turn color on/off",
    nullptr,
    // 1
    "        Modem Switch Settings",
    "",
    " Connect your modem",
    " as described in your",
    " modem user's manual.",
    nullptr,
    // 2
    "                    DIAL NUMBER - F2",
    "",
    "       Dials the number at the cursor position on the",
    "       application screen, or the last number dialed.",
    nullptr,
    // 3
    "                DIAL PRESET NUMBER - F3 F4 F5",
    "",
    "     Dials the corresponding phone number from a list set",
    "     by DWVSETUP.  The PBX, long distance service (LDS), baud",
    "     rate (BAUD), parity (PARITY) are also set in DWVSETUP.",
    nullptr,
    // 4
    "                 DIAL NEW NUMBER",
    "",
    "     Prompts you to enter a new number to dial and lets",
    "     you add or change PBX, LDS, baud rate, and parity.",
    "     Press SPACE to change baud rate (to 300 or 1200) or",
    "     parity (to None, Even or Odd).",
    nullptr,
    // 5
    "         ON-LINE - USE FUNCTION KEYS FOR COMMANDS",
    "",
    "F2 SEND  Sends the file you specify to the number you are",
    "         connected to (Press F2 again to stop sending)",
    "F3 RECV  Receives into the file you specify from the number you",
    "         are connected to (Press F3 again to stop receiving)",
    nullptr,
    // 6
    "                     ON-LINE (cont.)",
    "",
    "F4 SETC  Sets communications parameters.",
    "F5 H/UP  Disconnects from number",
    "F6 SETD  Sets display parameters",
    nullptr,
    // 7
    "                    ON-LINE (cont.)",
    "",
    "F7 MARK  Selects text to feed to your application",
    "F8 PAUS  Returns to your application without disconnecting",
    "F9 EXIT  Disconnects and returns to your application",
    nullptr,
    // 8
    "                            MARKING",
    "Press F7 to begin marking mode.  Use the arrow keys to move the",
    "cursor then press \"m\" to start selecting text and \"m\" to end",
    "selecting text.  Pressing \"m\" again restarts selecting.  Arrow",
    "keys and \"m\" may be preceded by w, t, l or s for word, tab, line",
    "or sentence, respectively.  Press ALT-F to feed selected text.",
    nullptr,
    // 9
    "              COMMUNICATIONS PARAMETERS",
    "F2 BAUD  Set Baud Rate.",
    "F3 PARI  Set Parity.",
    "F4 BRK   Send Break Signal.",
    "F5 TEST  Do not transmit characters to modem, echo them to screen.",
    "F6 XOFF  Use XON/XOFF handshaking.",
    nullptr,
    // 10
    "                 DISPLAY PARAMETERS",
    "F2 FULL  Sets Full screen mode.  Press again for partial screen.",
    "F3 MENU  Removes menu from bottom line in Full Screen mode.",
    "F4 TERM  Sets Terminal type, DUMB, VT52, or VT100.",
    "F5 ECHO  Set or Reset Echo.",
    "F6 LINE  Set or Reset Auto Linefeed mode.",
    nullptr,
    nullptr,
};

// By `menu_selection`: HELP, NEW, the three DIALs, ONLN, SETC, SETD.
constexpr std::array<int, 8> kMainMenuPages = {
    kHelpCommandsPage,   kHelpNewNumberPage, kHelpDialPresetPage,     kHelpDialPresetPage,
    kHelpDialPresetPage, kHelpOnLinePage,    kHelpCommunicationsPage, kHelpDisplayPage};

}  // namespace

// Hands out the whole table, not one page; the caller passes the start page beside it, as the
// dialing window does with show_help. The lines are constants with static storage, so they outlive
// the call and nobody frees them.
screen::HelpTable modem_help() { return kHelp; }

// The mask keeps the index within the eight entries whatever value the data segment holds: 7 gives
// the display page, 8 wraps to 0 and gives the commands page. It works because the table size is a
// power of two, so a change in the number of menu items needs a new bound here as well.
int main_menu_help_page(std::uint16_t menu_selection) { return kMainMenuPages[menu_selection & 7]; }

}  // namespace modem
