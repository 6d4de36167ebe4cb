// timed_read and the pieces both XMODEM directions use.
#include <cstddef>

#include "ktmodem/transfer/transfer.h"
#include "ktmodem/transfer/xmodem_internal.h"
#include "pc/bios/bios_data.h"
#include "screen/keys.h"

namespace modem {

namespace {

constexpr std::uint32_t kTicksPerSecond = 18;
constexpr std::uint8_t kEsc = 0x1B;

std::uint32_t read_ticks(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0000;
  m.interrupt(0x1A, r);
  return (static_cast<std::uint32_t>(r.cx) << 16) | r.dx;
}

}  // namespace

// By the BIOS clock rather than counted polls: a read of an unchanged tick
// count lets time pass until the next byte or tick, so a byte is taken as soon
// as it is there.
std::int16_t timed_read(OnlineSession& s, std::uint16_t seconds) {
  const std::uint32_t start = read_ticks(s.m);
  const std::uint32_t wanted = kTicksPerSecond * seconds;
  for (;;) {
    if (!xmodem::line_up(s)) return -1;
    const std::int16_t c = port_read_byte(s.port);
    if (c != -1) return c;
    const std::uint32_t now = read_ticks(s.m);
    const std::uint32_t elapsed = now >= start ? now - start : now + pc::bda::ticks_per_day - start;
    if (elapsed >= wanted) return -1;
  }
}

namespace xmodem {

pc::FarPtr block_buffer(OnlineSession& s) {
  return pc::FarPtr{s.ds, static_cast<std::uint16_t>(offsetof(KtModemData, transfer_buffer))};
}

std::uint8_t* block_bytes(OnlineSession& s) {
  return reinterpret_cast<std::uint8_t*>(s.d.transfer_buffer.data());
}

bool line_up(OnlineSession& s) {
  return s.online.carrier_check_off != 0 || carrier_detected(s.port);
}

void force_eight_bits(OnlineSession& s) {
  if (s.d.serial.port_line_code == kLineEightNone) return;
  s.d.serial.port_line_code = kLineEightNone;
  s.reopen_port();
}

// The keyboard buffer's head and tail tell whether a key waits; the BIOS
// status call would also let idle time pass, a pause between every two
// blocks.
bool stop_key_pressed(OnlineSession& s, std::uint8_t scan) {
  const pc::Memory& mem = s.m.memory();
  if (mem.read16(pc::bda::base + pc::bda::kbd_head) ==
      mem.read16(pc::bda::base + pc::bda::kbd_tail))
    return false;
  const std::uint16_t key = screen::read_key(s.m);
  return screen::key_character(key) == kEsc || screen::key_scan_code(key) == scan;
}

void close_with_key(OnlineSession& s, std::string_view message) {
  s.show_status(message);
  screen::read_key(s.m);
}

void purge(OnlineSession& s) {
  while (timed_read(s, kByteSeconds) != -1) {
  }
}

void cancel_remote(OnlineSession& s) {
  port_write_byte(s.port, CAN);
  port_write_byte(s.port, CAN);
}

bool second_can(OnlineSession& s) { return timed_read(s, kByteSeconds) == CAN; }

void show_transfer_byte(OnlineSession& s, std::uint8_t byte) {
  if (s.online.terminal.term_col.as_signed() > 63) {
    s.show('\r');
    s.show('\n');
  }
  s.show(byte >= 0x20 && byte <= 0x7E ? byte : '.');
}

}  // namespace xmodem

}  // namespace modem
