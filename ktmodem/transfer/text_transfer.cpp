// Text transfers inside on-line mode's loop: a file's bytes sent one per pass,
// and received bytes captured into a file in 512-byte chunks. Bytes go as they
// are: no pacing, no translation. A file that fails ends the transfer with a
// message until a key.
#include <string>

#include "ktmodem/transfer/bottom_line_kept.h"
#include "ktmodem/transfer/transfer.h"
#include "resident/guarded_file.h"
#include "screen/keys.h"

namespace modem {

namespace {

pc::FarPtr text_buffer(OnlineSession& s) {
  return pc::FarPtr{s.ds, static_cast<std::uint16_t>(offsetof(KtModemData, transfer_buffer))};
}

void end_transfer(OnlineSession& s) {
  resident::file_close(s.m, s.ds);
  s.online.transfer_state = kTransferIdle;
}

// The file did not take the bytes: the capture ends with what was written.
void capture_failed(OnlineSession& s) {
  const std::string message = std::string(file_failure(s)) + ", capture ended.  Press any key.";
  end_transfer(s);
  screen::beep(s.m);
  report_until_key(s, message);
}

}  // namespace

std::string_view file_failure(OnlineSession& s) {
  return s.d.reslib.abort_flag != 0 ? "Disk error" : "Disk full";
}

void report_until_key(OnlineSession& s, std::string_view message) {
  BottomLineKept kept(s);
  s.show_status(message);
  screen::read_key(s.m);
  s.show_status(kTransferStatus);
}

std::int16_t text_send_next_byte(OnlineSession& s) {
  TransferState& t = s.d.transfer;
  if (t.text_position == t.text_fill) {
    const std::int16_t n = resident::file_read(s.m, s.ds, text_buffer(s), kTextChunkBytes);
    if (n <= 0) {
      end_transfer(s);
      if (n < 0) report_until_key(s, "Disk error, send ended.  Press any key.");
      return -1;
    }
    t.text_fill = static_cast<std::uint16_t>(n);
    t.text_position = 0;
  }
  const std::uint8_t byte = s.d.transfer_buffer[t.text_position];
  t.text_position = static_cast<std::uint16_t>(t.text_position + 1);
  return byte;
}

void capture_byte(OnlineSession& s, std::uint8_t byte) {
  TransferState& t = s.d.transfer;
  if (t.text_position >= t.text_fill) {
    if (resident::file_write(s.m, s.ds, text_buffer(s), t.text_position) != 0)
      return capture_failed(s);
    t.text_position = 0;
  }
  s.d.transfer_buffer[t.text_position] = byte;
  t.text_position = static_cast<std::uint16_t>(t.text_position + 1);
}

void stop_text_transfer(OnlineSession& s) {
  const pc::u8 state = s.online.transfer_state;
  if (state == kTransferCapturing) {
    if (resident::file_write(s.m, s.ds, text_buffer(s), s.d.transfer.text_position) != 0)
      return capture_failed(s);
    end_transfer(s);
  } else if (state == kTransferSendingText) {
    end_transfer(s);
  }
}

}  // namespace modem
