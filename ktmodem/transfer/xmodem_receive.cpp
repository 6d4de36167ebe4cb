// The XMODEM receiver: NAK to start, then each block checked by its number,
// the number's complement and the checksum; a repeated block is acknowledged
// and dropped, a bad one answered with NAK once the line is quiet. Ten errors
// in a row, a write that fails or the user's stop end the transfer with CAN
// CAN to the sender and a message; the sender's CAN CAN ends it too.
#include <string>

#include "ktmodem/transfer/transfer.h"
#include "ktmodem/transfer/xmodem_internal.h"
#include "resident/guarded_file.h"
#include "screen/keys.h"

namespace modem {

namespace {

using namespace xmodem;

constexpr std::uint8_t kF3 = 0x3D;
constexpr std::uint16_t kHeaderTimeout = 0xFFFF;  // -1

enum class BlockResult { good, end_of_file, failed, cancelled };

// The rest of a block whose number is the expected one; true when its
// checksum holds.
bool read_block_data(OnlineSession& s) {
  TransferState& x = s.d.transfer;
  std::uint8_t* data = block_bytes(s);
  std::uint8_t sum = 0;
  for (x.byte_index = 0; x.byte_index < kXmodemBlockBytes;
       x.byte_index = static_cast<std::uint16_t>(x.byte_index + 1)) {
    const std::int16_t c = timed_read(s, kByteSeconds);
    const auto b = static_cast<std::uint8_t>(c == -1 ? 0xFF : c);
    data[x.byte_index] = b;
    sum = static_cast<std::uint8_t>(sum + b);
    if (x.show_data) show_transfer_byte(s, b);
  }
  x.checksum = sum;
  return timed_read(s, kByteSeconds) == sum;
}

// The rest of a block already written, after its number and complement: its
// 128 bytes and checksum, and no more, so that the block the sender sent
// after it is read whole.
void skip_repeated_block(OnlineSession& s) {
  for (int i = 0; i < kXmodemBlockBytes + 1; ++i)
    if (timed_read(s, kByteSeconds) == -1) return;
}

BlockResult xmodem_receive_block(OnlineSession& s, std::string& last_error) {
  TransferState& x = s.d.transfer;
  for (;;) {
    s.show_status("Reading Sector " + std::to_string(x.block_number + 1));
    std::int16_t c;
    bool after_can = false;
    for (;;) {
      c = timed_read(s, kHeaderSeconds);
      if (c == CAN && after_can) return BlockResult::cancelled;
      after_can = c == CAN;
      if (c == SOH || c == EOT || c == -1) break;
    }
    const bool eot_again = c == EOT && x.header_status == EOT;
    x.header_status = c == -1 ? kHeaderTimeout : static_cast<std::uint16_t>(c);
    if (!line_up(s)) return BlockResult::failed;
    // A block whose SOH the line damaged is skipped byte by byte, and its
    // data may hold 04h: only an EOT that comes again after the line went
    // quiet and a NAK ends the file. Senders answer the NAK with EOT.
    if (eot_again) return BlockResult::end_of_file;
    if (c == EOT) {
      purge(s);
      port_write_byte(s.port, NAK);
      continue;
    }

    const char* error = nullptr;
    if (c == -1) {
      error = "Timeout Error";
    } else {
      const std::int16_t number = timed_read(s, kByteSeconds);
      const std::int16_t complement = timed_read(s, kByteSeconds);
      x.received_number = static_cast<std::uint16_t>(number);
      x.received_complement = static_cast<std::uint16_t>(complement);
      if (number + complement != 0xFF) {
        error = "Sector number error";
      } else if (number == ((x.block_number + 1) & 0xFF)) {
        if (read_block_data(s)) {
          x.receive_errors = 0;
          x.block_number = static_cast<std::uint16_t>(x.block_number + 1);
          port_write_byte(s.port, ACK);
          return BlockResult::good;
        }
        error = "Checksum error";
      } else if (number == (x.block_number & 0xFF)) {
        // Our ACK of it was lost, or the line repeated it: acknowledged
        // again, written once.
        s.show_status("Received duplicate sector");
        skip_repeated_block(s);
        port_write_byte(s.port, ACK);
        continue;
      } else {
        error = "Synchronization error";
      }
    }
    s.show_status(error);
    last_error = error;
    x.receive_errors = static_cast<std::uint16_t>(x.receive_errors + 1);
    purge(s);
    port_write_byte(s.port, NAK);
    if (x.receive_errors >= kMaxTries) return BlockResult::failed;
  }
}

// A receive that ends short of the file's end stops the sender and says why,
// until a key.
void xmodem_finish_receive(OnlineSession& s, BlockResult result, std::string_view why) {
  TransferState& x = s.d.transfer;
  if (!line_up(s)) return s.show_status("Carrier Loss");
  if (result == BlockResult::cancelled)
    return close_with_key(s, "Cancelled by the remote.  Press any key.");
  if (result == BlockResult::end_of_file && x.receive_errors < kMaxTries) {
    port_write_byte(s.port, ACK);
    return close_with_key(s, "Transfer complete.  Press any key.");
  }
  cancel_remote(s);
  if (why.empty()) return close_with_key(s, "Aborting.  Press any key.");
  close_with_key(s, std::string(why) + ", aborting.  Press any key.");
}

}  // namespace

void xmodem_receive_file(OnlineSession& s, pc::FarPtr name, bool show) {
  TransferState& x = s.d.transfer;
  if (show) {
    s.show('\r');
    s.show('\n');
  }
  force_eight_bits(s);
  if (resident::file_create(s.m, s.ds, name) != 0) {
    screen::beep(s.m);
    if (s.m.memory().read8(name.linear()) != 0) close_with_key(s, kCannotCreate);
    return;
  }
  take_transfer_buffer(s);
  x.xmodem_direction = kXmodemReceiving;
  x.block_number = 0;
  x.receive_errors = 0;
  x.header_status = 0;
  x.show_data = show ? 1 : 0;
  port_write_byte(s.port, NAK);
  BlockResult result;
  std::string why;  // the last error, or the file's failure
  for (;;) {
    result = xmodem_receive_block(s, why);
    if (result != BlockResult::good) break;
    if (resident::file_write(s.m, s.ds, block_buffer(s), kXmodemBlockBytes) != 0) {
      result = BlockResult::failed;
      why = file_failure(s);
      break;
    }
    if (stop_key_pressed(s, kF3)) break;
  }
  // Stopped by the user: the result is still that of a good block.
  if (result == BlockResult::good) why.clear();
  xmodem_finish_receive(s, result, why);
  resident::file_close(s.m, s.ds);
}

}  // namespace modem
