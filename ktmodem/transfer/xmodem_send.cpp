// The XMODEM sender: 128-byte blocks with the checksum, each sent up to ten
// times until the receiver's ACK, then EOT until it is acknowledged. A
// transfer given up before the file's end sends CAN CAN, never EOT; the
// receiver's CAN CAN ends it.
#include <algorithm>
#include <string>

#include "ktmodem/transfer/transfer.h"
#include "ktmodem/transfer/xmodem_internal.h"
#include "resident/guarded_file.h"
#include "screen/keys.h"

namespace modem {

namespace {

using namespace xmodem;

constexpr std::uint8_t kF2 = 0x3C;
constexpr std::uint8_t kPadding = 0x1A;  // CP/M's end of file

enum class Answer { ack, cancelled, other };

// The receiver's answer to a block or an EOT: anything but ACK or its CAN CAN
// (a NAK, noise, silence) asks for the next attempt.
Answer read_answer(OnlineSession& s) {
  const std::int16_t c = timed_read(s, kAnswerSeconds);
  if (c == ACK) return Answer::ack;
  if (c == CAN && second_can(s)) return Answer::cancelled;
  return Answer::other;
}

// One block from the buffer, until an ACK or ten attempts; the block number
// moves on either way.
Answer xmodem_send_block(OnlineSession& s) {
  TransferState& x = s.d.transfer;
  if (!line_up(s)) return Answer::other;
  s.show_status("Sending Sector " + std::to_string(x.block_number));
  const std::uint8_t* data = block_bytes(s);
  std::uint8_t sum = 0;
  for (int i = 0; i < kXmodemBlockBytes; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
  const auto number = static_cast<std::uint8_t>(x.block_number);
  Answer answer = Answer::other;
  for (x.send_attempts = 1; x.send_attempts <= kMaxTries && answer == Answer::other && line_up(s);
       x.send_attempts = static_cast<std::uint16_t>(x.send_attempts + 1)) {
    port_write_byte(s.port, SOH);
    port_write_byte(s.port, number);
    port_write_byte(s.port, static_cast<std::uint8_t>(~number));
    for (int i = 0; i < kXmodemBlockBytes; ++i) {
      port_write_byte(s.port, data[i]);
      if (x.show_data) show_transfer_byte(s, data[i]);
    }
    port_write_byte(s.port, sum);
    while (port_read_byte(s.port) != -1) {
    }
    answer = read_answer(s);
  }
  x.block_number = static_cast<std::uint16_t>(x.block_number + 1);
  return answer;
}

enum class SendEnd { file_done, block_failed, read_failed, stopped, cancelled };

constexpr std::string_view kCancelledByRemote = "Cancelled by the remote.  Press any key.";

void xmodem_finish_send(OnlineSession& s, SendEnd end) {
  if (!line_up(s)) {
    s.show_status("Carrier Loss");
    return;
  }
  if (end == SendEnd::cancelled) return close_with_key(s, kCancelledByRemote);
  // An end of file the sender never reached is not announced: the receiver
  // must not take a part of the file for all of it. CAN CAN stops it instead.
  if (end != SendEnd::file_done) cancel_remote(s);
  if (end == SendEnd::block_failed)
    return close_with_key(s, "No acknowledgement of sector, aborting.  Press any key.");
  if (end != SendEnd::file_done) return close_with_key(s, "Aborting.  Press any key.");
  Answer answer = Answer::other;
  for (int attempt = 0; attempt < kMaxTries && answer == Answer::other && line_up(s); ++attempt) {
    port_write_byte(s.port, EOT);
    while (port_read_byte(s.port) != -1) {
    }
    answer = read_answer(s);
  }
  if (!line_up(s)) return s.show_status("Carrier Loss");
  if (answer == Answer::cancelled) return close_with_key(s, kCancelledByRemote);
  close_with_key(s, answer == Answer::ack ? "Transfer complete.  Press any key."
                                          : "No ACK at end of file, aborting.  Press any key.");
}

}  // namespace

void xmodem_send_file(OnlineSession& s, pc::FarPtr name, bool show) {
  TransferState& x = s.d.transfer;
  if (show) {
    s.show('\r');
    s.show('\n');
  }
  force_eight_bits(s);
  if (resident::file_open(s.m, s.ds, name) != 0) return screen::beep(s.m);
  take_transfer_buffer(s);
  x.xmodem_direction = kXmodemSending;
  x.send_attempts = 0;
  x.block_number = 1;
  x.show_data = show ? 1 : 0;
  // The first block goes at once; the receiver's first NAK is not awaited.
  SendEnd end = SendEnd::file_done;
  for (;;) {
    const std::int16_t n = resident::file_read(s.m, s.ds, block_buffer(s), kXmodemBlockBytes);
    if (n < 0) end = SendEnd::read_failed;
    if (n <= 0) break;
    // A short last block is padded as XMODEM senders pad it, never with what
    // an earlier transfer left in the buffer.
    std::fill(block_bytes(s) + n, block_bytes(s) + kXmodemBlockBytes, kPadding);
    const Answer answer = xmodem_send_block(s);
    if (answer != Answer::ack) {
      end = answer == Answer::cancelled ? SendEnd::cancelled : SendEnd::block_failed;
      break;
    }
    if (stop_key_pressed(s, kF2)) {
      end = SendEnd::stopped;
      break;
    }
  }
  xmodem_finish_send(s, end);
  resident::file_close(s.m, s.ds);
}

}  // namespace modem
