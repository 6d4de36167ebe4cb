// Text transfers inside on-line mode's loop: a file's bytes sent one per pass,
// and received bytes captured into a file in 512-byte chunks. Bytes go as they
// are: no pacing, no translation.
#include "ktmodem/transfer/transfer.h"
#include "resident/guarded_file.h"

namespace modem {

namespace {

pc::FarPtr text_buffer(OnlineSession& s) {
  return pc::FarPtr{s.ds, static_cast<std::uint16_t>(offsetof(KtModemData, transfer_buffer))};
}

void end_transfer(OnlineSession& s) {
  resident::file_close(s.m, s.ds);
  s.online.transfer_state = kTransferIdle;
}

}  // namespace

std::int16_t text_send_next_byte(OnlineSession& s) {
  TransferState& t = s.d.transfer;
  if (t.text_position == t.text_fill) {
    const std::int16_t n = resident::file_read(s.m, s.ds, text_buffer(s), kTextChunkBytes);
    if (n <= 0) {
      end_transfer(s);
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
    if (resident::file_write(s.m, s.ds, text_buffer(s), t.text_position) != 0) return end_transfer(s);
    t.text_position = 0;
  }
  s.d.transfer_buffer[t.text_position] = byte;
  t.text_position = static_cast<std::uint16_t>(t.text_position + 1);
}

void stop_text_transfer(OnlineSession& s) {
  const pc::u8 state = s.online.transfer_state;
  if (state == kTransferCapturing) {
    resident::file_write(s.m, s.ds, text_buffer(s), s.d.transfer.text_position);
    end_transfer(s);
  } else if (state == kTransferSendingText) {
    end_transfer(s);
  }
}

}  // namespace modem
