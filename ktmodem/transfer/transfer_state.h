#pragma once
// What the file transfers keep in KTMODEM's data segment: the file name as
// typed, the data-display choices, the text transfer's place in
// `transfer_buffer`, and the XMODEM transfer's counters.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/le_types.h"

namespace modem {

inline constexpr std::size_t kFileNameFieldSize = 40;  // at most 39 characters
// Text transfers use this much of `transfer_buffer`, XMODEM one block of it.
inline constexpr std::uint16_t kTextChunkBytes = 512;
inline constexpr std::uint16_t kXmodemBlockBytes = 128;

// `xmodem_direction`.
inline constexpr std::uint16_t kXmodemReceiving = 0;
inline constexpr std::uint16_t kXmodemSending = 1;

struct TransferState {
  std::array<pc::u8, kFileNameFieldSize> file_name_field;
  pc::u8 send_show;        // =d given with the last F2 name
  pc::u8 receive_show;     // =d given with the last F3 name
  pc::le16 text_fill;      // bytes of the text buffer in use
  pc::le16 text_position;  // next byte of it
  // XMODEM
  pc::le16 xmodem_direction;
  pc::le16 block_number;
  pc::le16 send_attempts;   // of the block being sent
  pc::le16 receive_errors;  // consecutive; a good block clears them
  pc::le16 header_status;   // what the receiver met last: 1 SOH, 4 EOT, -1 time-out
  pc::le16 received_number;
  pc::le16 received_complement;
  pc::le16 checksum;
  pc::le16 byte_index;
  pc::le16 show_data;  // the transfer shows its bytes on the terminal
};

static_assert(alignof(TransferState) == 1);
static_assert(offsetof(TransferState, file_name_field) == 0);
static_assert(offsetof(TransferState, send_show) == 40);
static_assert(offsetof(TransferState, receive_show) == 41);
static_assert(offsetof(TransferState, text_fill) == 42);
static_assert(offsetof(TransferState, text_position) == 44);
static_assert(offsetof(TransferState, xmodem_direction) == 46);
static_assert(offsetof(TransferState, block_number) == 48);
static_assert(offsetof(TransferState, show_data) == 64);
static_assert(sizeof(TransferState) == 66);

}  // namespace modem
