#pragma once
// What the XMODEM sender and receiver share: the protocol bytes, the block
// buffer, the forced 8-bit line, the stop keys, the data display.
#include <cstdint>

#include "ktmodem/online/online_session.h"
#include "pc/far_ptr.h"

namespace modem::xmodem {

inline constexpr std::uint8_t SOH = 0x01;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t CAN = 0x18;  // two in a row cancel a transfer
inline constexpr int kMaxTries = 10;
// The line code of 8 data bits, no parity, one stop bit.
inline constexpr std::uint8_t kLineEightNone = 0x03;
inline constexpr std::uint16_t kHeaderSeconds = 5;
inline constexpr std::uint16_t kByteSeconds = 1;
inline constexpr std::uint16_t kAnswerSeconds = 10;

// The block buffer: the first 128 bytes of `transfer_buffer`.
pc::FarPtr block_buffer(OnlineSession& s);
std::uint8_t* block_bytes(OnlineSession& s);

// True while the carrier is there or not watched.
bool line_up(OnlineSession& s);
// 8 data bits without parity from now on: the port is opened again when the
// line code was another.
void force_eight_bits(OnlineSession& s);
// Takes a waiting key; true for Esc or the function key with `scan`.
bool stop_key_pressed(OnlineSession& s, std::uint8_t scan);
// The closing message and a key to go on.
void close_with_key(OnlineSession& s, std::string_view message);
// Bytes until the line has been quiet for a second.
void purge(OnlineSession& s);
// CAN CAN: the remote stops retrying a transfer given up on this side.
void cancel_remote(OnlineSession& s);
// After a CAN, the byte that makes it the remote's cancel: true when the next
// byte within a second is CAN too.
bool second_can(OnlineSession& s);

// A byte of the data display: printable as itself, anything else as ".".
void show_transfer_byte(OnlineSession& s, std::uint8_t byte);

}  // namespace modem::xmodem
