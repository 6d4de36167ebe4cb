#pragma once
// File transfer on line: F2 sends and F3 receives, either as plain text inside
// on-line mode's loop (a file's bytes as if typed, or everything received
// captured into a file), or with XMODEM (128-byte blocks with an arithmetic
// checksum, ACK and NAK, retransmission), chosen by "=x" after the file name.
// Files are reached through the frame's guarded file layer.
#include <cstdint>

#include "ktmodem/online/online_session.h"

namespace modem {

inline constexpr std::string_view kTransferStatus = "F1 for Help.  F8 to PAUSE.   F9 to EXIT.";

// F2 and F3 of on-line mode, by `transfer_state`.
void file_send_key(OnlineSession& s);
void file_receive_key(OnlineSession& s);

// The next byte of the text file being sent, or -1 once the file has run out:
// it is then closed and `transfer_state` goes back to idle. Nothing follows
// the file's last byte.
std::int16_t text_send_next_byte(OnlineSession& s);
// One received byte into the capture; full 512-byte chunks go to the file. A
// chunk the file does not take ends the capture with a message: what was
// written stays.
void capture_byte(OnlineSession& s, std::uint8_t byte);
// Ends a capture (what is buffered is written, or the failure is said) or a
// text send; nothing when neither runs. An armed XMODEM transfer stays armed.
void stop_text_transfer(OnlineSession& s);

inline constexpr std::string_view kCannotCreate = "Cannot create the file.  Press any key.";

// Why the last file operation failed, for a message: the user gave up on a
// disk error in the critical-error box ("Disk error"), or DOS wrote less than
// asked, as on a full disk ("Disk full"). Asked before the file is closed.
std::string_view file_failure(OnlineSession& s);
// A message on the message line until a key, then on-line mode's own.
void report_until_key(OnlineSession& s, std::string_view message);

// A transfer takes `transfer_buffer` over: the marked text there is gone.
inline void take_transfer_buffer(OnlineSession& s) { s.d.marking.marked_text_held = 0; }

// Whole XMODEM transfers of the file named by the ASCIIZ text at `name`,
// the closing message and its key wait included.
void xmodem_send_file(OnlineSession& s, pc::FarPtr name, bool show);
void xmodem_receive_file(OnlineSession& s, pc::FarPtr name, bool show);

// The first byte received within `seconds`, or -1; -1 at once when the carrier
// is watched and gone.
std::int16_t timed_read(OnlineSession& s, std::uint16_t seconds);

}  // namespace modem
