#pragma once
// For end-to-end tests of the serial back-ends: a DOS-side terminal loop that
// drives COM1 through its ports, as a program on the PC does, and the driver
// loop that runs a virtual-time machine against real host peers.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/serial/serial_backend.h"
#include "pc/devices/uart8250.h"
#include "pc/machine.h"

namespace serial_test {

inline pc::Nanos host_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// COM1 from the DOS side: INT 14h to set it up, then THR, RBR, LSR, MCR, MSR.
// Every byte received is kept with the machine time it was read.
class GuestUart {
 public:
  static constexpr std::uint16_t base = 0x3F8;

  explicit GuestUart(pc::Machine& m) : m_(m) {}

  // INT 14h AH=00h with the BIOS parameter byte (e.g. A3h: 2400 baud 8N1),
  // then DTR and RTS on.
  void open(std::uint8_t parameter) {
    pc::Registers r = m_.registers();
    r.ax = parameter;
    r.dx = 0;
    m_.interrupt(0x14, r);
    m_.out(base + pc::Uart8250::mcr, pc::Uart8250::mcr_dtr | pc::Uart8250::mcr_rts);
  }
  void drop_dtr() { m_.out(base + pc::Uart8250::mcr, pc::Uart8250::mcr_rts); }
  bool carrier() { return (m_.in(base + pc::Uart8250::msr) & pc::Uart8250::msr_dcd) != 0; }

  // Takes a received byte if one is there.
  void poll() {
    if (m_.in(base + pc::Uart8250::lsr) & pc::Uart8250::lsr_dr) {
      received += static_cast<char>(m_.in(base + pc::Uart8250::rbr));
      arrivals.push_back(m_.now());
    }
  }
  void put(std::uint8_t byte) {
    while (!(m_.in(base + pc::Uart8250::lsr) & pc::Uart8250::lsr_thre)) {
      poll();
      m_.idle(pc::WaitReason::time);
    }
    m_.out(base + pc::Uart8250::thr, byte);
  }
  void put(std::string_view text) {
    for (char c : text) put(static_cast<std::uint8_t>(c));
  }
  // The next byte not yet taken by get(), waiting up to `timeout`.
  std::optional<std::uint8_t> get(pc::Nanos timeout) {
    const pc::Nanos deadline = m_.now() + timeout;
    while (taken_ == received.size()) {
      if (m_.now() > deadline) return std::nullopt;
      poll();
      if (taken_ == received.size()) m_.idle(pc::WaitReason::time);
    }
    return static_cast<std::uint8_t>(received[taken_++]);
  }
  // Waits until `text` has come (after what get() took), up to `timeout`.
  // Returns where it starts, or npos.
  std::size_t wait_for(std::string_view text, pc::Nanos timeout) {
    const pc::Nanos deadline = m_.now() + timeout;
    for (;;) {
      std::size_t at = received.find(text, taken_);
      if (at != std::string::npos) {
        taken_ = at + text.size();
        return at;
      }
      if (m_.now() > deadline) return std::string::npos;
      poll();
      m_.idle(pc::WaitReason::time);
    }
  }
  // Until the last byte written has left the transmitter.
  void drain() {
    while (!(m_.in(base + pc::Uart8250::lsr) & pc::Uart8250::lsr_temt)) {
      poll();
      m_.idle(pc::WaitReason::time);
    }
  }
  bool wait_for_carrier(bool on, pc::Nanos timeout) {
    const pc::Nanos deadline = m_.now() + timeout;
    while (carrier() != on) {
      if (m_.now() > deadline) return false;
      m_.idle(pc::WaitReason::time);
    }
    return true;
  }

  std::string received;
  std::vector<pc::Nanos> arrivals;

 private:
  pc::Machine& m_;
  std::size_t taken_ = 0;
};

// The guest sees a received byte at its next read of LSR, a few boundaries
// after the UART took it from the line.
constexpr pc::Nanos kArrivalJitter = 10 * pc::kMicrosecond;

// Runs a virtual-time machine until `done` (or the machine stops), for at most
// `real_limit` of host time. The machine runs in steps of `step`. Between steps,
// while the machine has nothing of its own scheduled (it waits for the host
// peer), the driver waits up to a millisecond of host time on the back-end's
// descriptors; so virtual time runs freely through the machine's own timers
// and at most `step` per host millisecond while the peer is awaited.
inline bool run_against_host(pc::Machine& m, const host::SerialBackend& backend,
                             const std::function<bool()>& done,
                             pc::Nanos real_limit = 20 * pc::kSecond,
                             pc::Nanos step = 10 * pc::kMillisecond) {
  const pc::Nanos end = host_now() + real_limit;
  while (!done() && !m.stopped()) {
    if (host_now() > end) return false;
    m.run_for(step);
    // The peer is looked at after every step, and waited for only while the
    // machine has nothing of its own to do: a machine that polls a timer must
    // still hear the peer. Then the step's time is given to the peer in host
    // time too, so the machine's time-outs never run ahead of a real peer that
    // is slow to start or to answer on a loaded host.
    std::vector<pollfd> p;
    for (int fd : backend.wait_fds()) p.push_back({fd, POLLIN, 0});
    const int wait_ms =
        m.next_activity() != pc::kNever ? 0 : static_cast<int>(step / pc::kMillisecond);
    if (::poll(p.data(), p.size(), wait_ms) <= 0) continue;
    // The back-end reads a descriptor once told it is readable, as the desk tells it.
    for (const pollfd& f : p)
      if ((f.revents & (POLLIN | POLLHUP | POLLERR)) && backend.readable) backend.readable(f.fd);
  }
  return done();
}

}  // namespace serial_test
