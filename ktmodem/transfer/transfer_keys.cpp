// F2 and F3 of on-line mode by `transfer_state`, and the file name typed after
// their prompt: a name, then optionally "=" with x (XMODEM) and d (show the
// data); any other letter there cancels with a beep.
#include <array>

#include "ktmodem/transfer/bottom_line_kept.h"
#include "ktmodem/transfer/transfer.h"
#include "resident/guarded_file.h"
#include "screen/keys.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

constexpr std::string_view kSendPrompt = "File to send:  ";
constexpr std::string_view kReceivePrompt = "File to recv:  ";
constexpr int kFieldColumn = 20;
// One byte of the 40 is kept for the closing zero, so a name holds at most 39 characters.
constexpr std::size_t kFieldLength = kFileNameFieldSize - 1;
constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kEsc = 0x1B;

// How the typed field is to be acted on: text starts a transfer at once, xmodem waits for a second
// press of the same key, cancelled starts nothing.
enum class Choice { text, xmodem, cancelled };

// The file calls take a far address, so the name is handed over where it lies in the data segment
// and must stay there until the file is opened.
pc::FarPtr field_address(OnlineSession& s) {
  return pc::FarPtr{s.ds, static_cast<std::uint16_t>(offsetof(KtModemData, transfer) +
                                                     offsetof(TransferState, file_name_field))};
}

// Reads the field on the message line; every key but Enter, Backspace and Esc
// is stored as its character. Esc leaves the field empty, as if nothing had
// been typed.
void read_file_name_field(OnlineSession& s, std::string_view prompt) {
  auto& field = s.d.transfer.file_name_field;
  screen::clear_status_line(s.w);
  screen::set_status(s.w, prompt);
  const int row = screen::status_rectangle(s.w).top;
  std::size_t length = 0;
  for (;;) {
    // Placed anew on each pass, so that Backspace moves it too: after three characters it stands
    // at column 23.
    screen::set_cursor(s.w, row, kFieldColumn + static_cast<int>(length));
    const std::uint8_t c = screen::key_character(screen::read_key(s.m));
    if (c == kEnter) break;
    if (c == kEsc) {
      length = 0;
      break;
    }
    // Tested before the length, so that a full field can still be shortened.
    if (c == kBackspace) {
      if (length > 0) --length;
    } else if (length == kFieldLength) {
      screen::beep(s.m);
    } else {
      field[length++] = c;
      screen::write_char_at_cursor(s.w, c);
    }
  }
  // The length is at most 39 here, so the zero fits; after Esc it lands on the first byte and
  // makes the name empty.
  field[length] = 0;
  s.cursor_to_terminal();
}

// Cuts the options off the name; `show` takes the d option.
Choice parse_file_name_field(OnlineSession& s, pc::u8& show) {
  auto& field = s.d.transfer.file_name_field;
  std::size_t i = 0;
  while (field[i] != 0 && field[i] != '=') ++i;
  bool xmodem = false, data = false;
  if (field[i] == '=') {
    // The zero replaces the "=", so the same address now gives the bare name: "a.txt=XD" becomes
    // "a.txt", with XMODEM chosen and the display on.
    field[i] = 0;
    for (++i; field[i] != 0; ++i) {
      // Setting bit 20h folds capitals to small letters: X, 58h, becomes 78h.
      const auto c = static_cast<std::uint8_t>(field[i] | 0x20);
      if (c == 'x') {
        xmodem = true;
      } else if (c == 'd') {
        data = true;
      } else {
        // Leaves before `show` is assigned, so the earlier choice stays.
        return Choice::cancelled;
      }
    }
  }
  show = data ? 1 : 0;
  return xmodem ? Choice::xmodem : Choice::text;
}

void back_to_idle(OnlineSession& s) {
  s.online.transfer_state = kTransferIdle;
  s.show_status(kTransferStatus);
}

}  // namespace

// Each press acts by the state the last one left: idle asks for a name, a running text send is
// stopped, a prepared XMODEM send is carried out.
void file_send_key(OnlineSession& s) {
  // A reference, so that what is assigned here is still there at the next key press.
  pc::u8& state = s.online.transfer_state;
  switch (state) {
    case kTransferIdle: {
      BottomLineKept kept(s);
      read_file_name_field(s, kSendPrompt);
      const Choice choice = parse_file_name_field(s, s.d.transfer.send_show);
      if (choice == Choice::cancelled) {
        screen::beep(s.m);
        return back_to_idle(s);
      }
      if (choice == Choice::xmodem) {
        // No file is opened yet: the name and the display choice wait in `transfer` for the second
        // press, and a name that cannot be opened shows only then.
        state = kTransferXmodemSend;
        return s.show_status("Press F2 again to begin XMODEM send.");
      }
      if (resident::file_open(s.m, s.ds, field_address(s)) != 0) {
        screen::beep(s.m);
        return back_to_idle(s);
      }
      // Set only once the file is open, so this state means there is a file for the next F2 to
      // close.
      state = kTransferSendingText;
      take_transfer_buffer(s);
      // Nothing is loaded yet: no bytes in use, and the next one is the first.
      s.d.transfer.text_fill = 0;
      s.d.transfer.text_position = 0;
      return s.show_status(kTransferStatus);
    }
    case kTransferCapturing:
      // The capture goes on; F2 neither stops it nor changes the state.
      return screen::beep(s.m);
    case kTransferSendingText:
      resident::file_close(s.m, s.ds);
      state = kTransferIdle;
      return;
    case kTransferXmodemSend: {
      BottomLineKept kept(s);
      // Opens and closes the file itself and returns only when the transfer has ended, so the
      // state can go straight back to idle.
      xmodem_send_file(s, field_address(s), s.d.transfer.send_show != 0);
      return back_to_idle(s);
    }
    // F2 while an XMODEM receive waits for its second F3 lands here and drops it; no file is open
    // at that point.
    default:
      screen::beep(s.m);
      return back_to_idle(s);
  }
}

void file_receive_key(OnlineSession& s) {
  pc::u8& state = s.online.transfer_state;
  switch (state) {
    case kTransferIdle: {
      BottomLineKept kept(s);
      read_file_name_field(s, kReceivePrompt);
      const Choice choice = parse_file_name_field(s, s.d.transfer.receive_show);
      if (choice == Choice::cancelled) {
        screen::beep(s.m);
        return back_to_idle(s);
      }
      if (choice == Choice::xmodem) {
        state = kTransferXmodemReceive;
        return s.show_status("Press F3 again to begin XMODEM receive.");
      }
      if (resident::file_create(s.m, s.ds, field_address(s)) != 0) {
        screen::beep(s.m);
        // A name given and refused is said; an empty one (or Esc) only beeps.
        if (s.d.transfer.file_name_field[0] != 0) report_until_key(s, kCannotCreate);
        return back_to_idle(s);
      }
      state = kTransferCapturing;
      take_transfer_buffer(s);
      // A capture fills the buffer instead of emptying it: the position starts at the first byte,
      // and the fill is the whole 512-byte chunk from the start.
      s.d.transfer.text_position = 0;
      s.d.transfer.text_fill = kTextChunkBytes;
      return s.show_status(kTransferStatus);
    }
    case kTransferCapturing:
      return stop_text_transfer(s);
    case kTransferSendingText:
      return screen::beep(s.m);
    case kTransferXmodemReceive: {
      BottomLineKept kept(s);
      // The file is created here, not at the first F3, so dropping a prepared receive leaves no
      // file behind.
      xmodem_receive_file(s, field_address(s), s.d.transfer.receive_show != 0);
      return back_to_idle(s);
    }
    default:
      screen::beep(s.m);
      return back_to_idle(s);
  }
}

}  // namespace modem
