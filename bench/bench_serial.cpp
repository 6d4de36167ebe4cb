// Serial benchmarks.
//
// uart_9600_us_per_byte: host CPU time per byte received at 9600 baud in
//   virtual time: the UART, IRQ4 through the 8259, a native receive handler on
//   vector 0Ch storing into a ring in emulated memory (as a serial driver does),
//   and a foreground loop taking the bytes from the ring. A ScriptedLine feeds
//   the bytes.
// pty_9600_bytes_per_s: sustained throughput of the pty back-end at 9600 baud
//   in real time, driven by dwpc's desk loop (its sleeps, its wake-ups by the
//   back-end's descriptor), with a host writer on the slave that is always
//   ahead of the line, over about 3 seconds; the line carries 960 bytes a
//   second.
//
// Either fails the benchmark when bytes were lost or none came.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "host/desk_loop.h"
#include "host/serial/pty_line.h"
#include "host/serial/serial_backend.h"
#include "host/signal_watch.h"
#include "pc/boot.h"
#include "pc/devices/uart8250.h"
#include "pc/line/serial_test_lines.h"
#include "pc/machine.h"

namespace {

using pc::Nanos;

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr std::uint16_t kDriverSegment = 0x2000;  // handler code and the ring's data
constexpr std::uint16_t kRing = 0x0100;
constexpr std::uint16_t kRingSize = 1024;
constexpr std::uint16_t kHeadWord = 0x0000;  // written by the handler
constexpr std::uint16_t kTailWord = 0x0002;  // written by the foreground

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wall_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The serial driver on the PC: COM1 at 9600 8N1, interrupt-driven reception
// into a ring, and the foreground that empties it. Counts the bytes taken.
class RingDriver {
 public:
  explicit RingDriver(pc::Machine& m) : m_(m) {}

  void install() {
    pc::FarPtr handler{kDriverSegment, 0x0010};
    m_.register_handler(handler, [this](pc::Registers&) {
      pc::Memory& mem = m_.memory();
      std::uint16_t head = mem.read16({kDriverSegment, kHeadWord});
      mem.write8({kDriverSegment, static_cast<std::uint16_t>(kRing + head)}, m_.in(kCom1));
      mem.write16({kDriverSegment, kHeadWord}, static_cast<std::uint16_t>((head + 1) % kRingSize));
      m_.out(0x20, 0x20);
    });
    m_.set_vector(0x0C, handler);
    pc::Registers r = m_.registers();
    r.ax = 0x00E3;  // INT 14h: 9600 baud, 8N1
    r.dx = 0;
    m_.interrupt(0x14, r);
    m_.out(0x21, static_cast<std::uint8_t>(m_.in(0x21) & ~0x10));
    m_.out(kCom1 + 1, 0x01);  // received-data interrupt
    m_.out(kCom1 + 4, 0x0B);  // DTR, RTS, OUT2
  }

  // Takes what the ring holds; idles when it is empty.
  void take_or_idle() {
    pc::Memory& mem = m_.memory();
    std::uint16_t tail = mem.read16({kDriverSegment, kTailWord});
    std::uint16_t head = mem.read16({kDriverSegment, kHeadWord});
    if (tail == head) {
      m_.idle(pc::WaitReason::time);
      return;
    }
    while (tail != head) {
      checksum_ += mem.read8({kDriverSegment, static_cast<std::uint16_t>(kRing + tail)});
      tail = static_cast<std::uint16_t>((tail + 1) % kRingSize);
      ++taken_;
    }
    mem.write16({kDriverSegment, kTailWord}, tail);
  }

  std::uint64_t taken() const { return taken_; }

 private:
  pc::Machine& m_;
  std::uint64_t taken_ = 0;
  std::uint64_t checksum_ = 0;
};

bool bench_uart_virtual() {
  constexpr std::uint64_t kBytes = 200000;
  pc::ScriptedLine line;
  pc::Machine m{pc::MachineConfig{}};
  pc::boot(m);
  m.attach_serial(1, &line);
  std::string data(kBytes, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  RingDriver driver(m);
  bool done = false;
  m.start([&] {
    driver.install();
    line.send(data);  // once the driver listens
    // Twice the time the bytes take on the line, in case some are lost.
    const Nanos limit = m.now() + 2 * static_cast<Nanos>(kBytes) * (10 * pc::kSecond / 9600);
    while (driver.taken() < kBytes && m.now() < limit) driver.take_or_idle();
    if (driver.taken() < kBytes)
      std::fprintf(stderr, "uart: %llu of %llu bytes arrived\n",
                   static_cast<unsigned long long>(driver.taken()),
                   static_cast<unsigned long long>(kBytes));
    done = true;
  });
  double start = cpu_seconds();
  while (!done && !m.stopped()) m.run_for(pc::kSecond);
  double used = cpu_seconds() - start;
  if (m.stopped()) std::fprintf(stderr, "machine stopped: %s\n", m.diagnostic().c_str());
  const bool ok = !m.stopped() && driver.taken() == kBytes;
  std::printf("uart_9600_us_per_byte: %.3f us\n",
              ok ? used * 1e6 / static_cast<double>(driver.taken()) : -1.0);
  return ok;
}

bool bench_pty_real_time() {
  constexpr double kWarmUp = 0.3, kMeasure = 3.0;
  std::string error;
  host::SerialBackend backend = host::make_serial_backend("pty", {}, &error);
  if (!backend.line) {
    std::fprintf(stderr, "pty: %s\n", error.c_str());
    return false;
  }
  const std::string slave = dynamic_cast<host::PtyLine&>(*backend.line).slave_name();

  pc::MachineConfig config;
  config.clock = pc::Clock::Kind::real_time;
  pc::Machine m{config};
  pc::boot(m);
  m.attach_serial(1, backend.line.get());
  RingDriver driver(m);
  double elapsed = 0;
  std::uint64_t bytes = 0;
  m.start([&] {
    driver.install();
    const Nanos measure_from = m.now() + static_cast<Nanos>(kWarmUp * 1e9);
    while (m.now() < measure_from) driver.take_or_idle();
    const std::uint64_t taken_at_start = driver.taken();
    const double start = wall_seconds();
    const Nanos end = measure_from + static_cast<Nanos>(kMeasure * 1e9);
    while (m.now() < end) driver.take_or_idle();
    elapsed = wall_seconds() - start;
    bytes = driver.taken() - taken_at_start;
  });

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    std::string block(256, 'w');
    while (fd >= 0 && !stop && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  });

  host::SignalWatch signals;
  host::DeskIo io;
  io.input_fd = -1;
  io.serial_fds = backend.wait_fds;
  io.serial_readable = backend.readable;
  host::DeskResult result;
  {
    host::DeskLoop loop(m, signals, std::move(io));
    result = loop.run();
  }
  stop = true;
  const std::uint64_t lost = m.com(1).overruns();
  m.attach_serial(1, nullptr);
  backend.line.reset();  // a writer blocked on the full pty gets EIO
  writer.join();
  const bool ok =
      result.end == host::DeskEnd::dos_finished && bytes > 0 && lost == 0 && elapsed > 0;
  if (!ok)
    std::fprintf(stderr, "pty: %llu bytes, %llu lost\n", static_cast<unsigned long long>(bytes),
                 static_cast<unsigned long long>(lost));
  std::printf("pty_9600_bytes_per_s: %.1f bytes/s\n",
              ok ? static_cast<double>(bytes) / elapsed : -1.0);
  return ok;
}

}  // namespace

int main() {
  const bool uart = bench_uart_virtual();
  const bool pty = bench_pty_real_time();
  return uart && pty ? 0 : 1;
}
