#pragma once
// One virtual IBM PC: memory, interrupt vectors with native handlers, the port
// bus with its devices, and its time (MachineTime, which holds the fibers the
// DOS side runs on, FiberSwitch). The BIOS and the DOS are installed on it by
// pc::boot.
//
// Guest code (BIOS, DOS, programs) is native C++ that reaches the machine only
// through interrupts, ports and memory. Every interrupt call and port access is
// an instruction boundary: time advances by one quantum and pending hardware
// interrupts are delivered when IF is set.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/clock.h"
#include "pc/far_ptr.h"
#include "pc/fiber.h"
#include "pc/fiber_switch.h"
#include "pc/machine_config.h"
#include "pc/machine_time.h"
#include "pc/memory.h"
#include "pc/program_objects.h"
#include "pc/registers.h"
#include "pc/trace.h"

namespace pc {

class Pic8259;
class Pit8253;
class Uart8250;
class Crtc6845;
class Speaker;
class KeyboardPort;
class SerialLine;
class Dos;

using Handler = std::function<void(Registers&)>;

// Fixed places of the machine's own code and data.
namespace layout {
constexpr std::uint16_t bios_data_segment = 0x0040;
constexpr std::uint16_t bios_segment = 0xF000;
constexpr std::uint16_t dos_segment = 0x0070;  // DOS kernel code, data and stack
// The boot stack, below the DOS kernel: what code runs on before a program
// sets its own. A frame copying the top of an interrupted stack (at SS:SP and
// up) finds only the stack's top and the kernel's fixed entry code there.
constexpr std::uint16_t boot_stack_segment = 0x0050;
constexpr std::uint16_t boot_stack_top = 0x01F0;
constexpr std::uint16_t video_parameter_offset = 0xF0A4;  // INT 1Dh table in the ROM
constexpr std::uint16_t rom_date_offset = 0xFFF5;
}  // namespace layout

class Machine : private InterruptSink {
 public:
  explicit Machine(MachineConfig config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Clock& clock() { return time_.clock(); }
  // In real time the DOS side sees the host clock as read at its last step
  // (and every few dozen boundaries), not at every boundary.
  Nanos now() const { return time_.now(); }
  // Emulated processor time: one quantum per boundary in either clock mode,
  // and the length of every wait the DOS side asked for; the host's lateness
  // does not count. Devices whose state depends on how long code ran (the CRT
  // status bits, the UART's overrun) follow it rather than host time, so
  // polling them costs no host time and a late host makes no program slow.
  Nanos cycles() const { return time_.cycles(); }

  // ---- interrupts and handlers -------------------------------------------------
  // Registers a native handler at a far address; the address then behaves as code.
  void register_handler(FarPtr at, Handler handler);
  // Registers at the next free slot of segment's handler area (BIOS, DOS).
  FarPtr add_handler(std::uint16_t segment, Handler handler);
  // Where add_handler starts in a segment (the BIOS segment's area is preset).
  void set_handler_area(std::uint16_t segment, std::uint16_t first_offset);
  bool has_handler(FarPtr at) const;
  // Drops every handler in [begin, end) (linear), as when memory is freed.
  void remove_handlers(std::uint32_t begin, std::uint32_t end);

  FarPtr vector(std::uint8_t n) const {
    return memory_.read_far({0, static_cast<std::uint16_t>(n * 4)});
  }
  void set_vector(std::uint8_t n, FarPtr target) {
    memory_.write_far({0, static_cast<std::uint16_t>(n * 4)}, target);
  }

  // INT n: pushes flags and a return address on the caller's stack, clears IF,
  // runs the handler the vector points at, and restores IF as IRET would.
  void interrupt(std::uint8_t n, Registers& r);
  // PUSHF + CALL FAR to a handler: how a hook chains to the previous vector.
  void call_handler(FarPtr target, Registers& r);

  void cli() { interrupt_flag_ = false; }
  void sti() { interrupt_flag_ = true; }
  bool interrupts_enabled() const { return interrupt_flag_; }

  // What the machine tells of itself when asked (off by default).
  Trace& trace() { return trace_; }

  // ---- ports -------------------------------------------------------------------
  std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);

  // ---- time and waiting (the policy is MachineTime's) --------------------------
  // An instruction boundary: advance one quantum, update devices, deliver
  // pending hardware interrupts.
  void boundary() { time_.boundary(); }
  // Guest code found nothing to do: lets idle time pass until something may
  // have changed, `latest` at the latest (MachineTime::idle).
  void idle(WaitReason reason, Nanos latest = kNever) { time_.idle(reason, latest); }
  // The BIOS's own timer tick, counted lazily while no program hooks it.
  void set_bios_tick(FarPtr int08, FarPtr int1c,
                     std::function<void(std::uint64_t ticks)> count_ticks) {
    time_.set_bios_tick(int08, int1c, std::move(count_ticks));
  }
  void catch_up_ticks() { time_.catch_up_ticks(); }
  bool tick_lazy() const { return time_.tick_lazy(); }
  // Real time: how late a run of received bytes may be taken, in batches.
  void set_receive_slack(Nanos slack) { time_.set_receive_slack(slack); }
  // A busy wait of fixed length (delay loops).
  void delay(Nanos duration) { time_.delay(duration); }
  // The earliest pending event of any device, kNever when none.
  Nanos next_event() const { return time_.next_event(); }
  // Next event other than the periodic timer tick.
  Nanos next_activity() const { return time_.next_activity(); }

  // ---- the DOS side (its fibers are FiberSwitch's) ------------------------------
  // Starts the machine's first DOS fiber (the shell or a single program).
  void start(std::function<void()> dos_main) { fibers_.start(std::move(dos_main)); }
  // Driver side. Runs the DOS side until it waits for a key with nothing else
  // scheduled, it ends, the machine stops, or `limit` of machine time passed.
  // Returns true when the DOS side is waiting (not ended, not stopped).
  bool run_until_idle(Nanos limit = 3600 * kSecond) { return time_.run_until_idle(limit); }
  // Runs the DOS side for `duration` of machine time (virtual), or until it next
  // waits (real time).
  void run_for(Nanos duration) { time_.run_for(duration); }
  bool dos_finished() const { return fibers_.dos_finished(); }
  // Real time: when the DOS side wants to run again after it last gave control
  // back, so the driver can sleep exactly that long.
  Nanos resume_time() const { return time_.resume_time(); }
  // The BIOS key read is waiting with nothing in the ring: a driver whose
  // keys have run out knows the program would wait for ever.
  bool reading_key() const { return reading_key_; }
  void set_reading_key(bool on) { reading_key_ = on; }

  // Fibers for the DOS side. A new fiber runs body; switching to it suspends the
  // running one. A fiber that will never run again is released with `discard`.
  Fiber& create_fiber(std::function<void()> body, std::size_t stack_size = 512 * 1024) {
    return fibers_.create_fiber(std::move(body), stack_size);
  }
  Fiber& current_fiber() { return fibers_.current(); }
  void switch_to(Fiber& target) { fibers_.switch_to(target); }
  // Frees a fiber that is not running and will never be resumed.
  void discard(Fiber& fiber) { fibers_.discard(fiber); }
  // From guest code: give control to the driver until it resumes the DOS side.
  void yield_to_driver() { time_.yield_to_driver(); }
  bool on_driver() const { return fibers_.on_driver(); }

  // A resident program's pop-up: runs body on a fresh fiber of its own and
  // returns here when the pop-up calls end_pop_up. The pop-up's fiber is then
  // discarded, so the next pop-up starts fresh again.
  void run_pop_up(std::function<void()> body, std::size_t stack_size = 512 * 1024) {
    fibers_.run_pop_up(std::move(body), stack_size);
  }
  // From the running pop-up: back to the call of run_pop_up that started it.
  [[noreturn]] void end_pop_up() { fibers_.end_pop_up(); }
  bool in_pop_up() const { return fibers_.in_pop_up(); }

  // Registers to start a guest call with: the running fiber's stack and data
  // segments (set by the program loader, or by a pop-up switching stacks).
  Registers registers() const;
  void set_context(std::uint16_t ss, std::uint16_t sp, std::uint16_t ds) {
    fibers_.set_context({ss, sp, ds});
  }

  // ---- stopping ----------------------------------------------------------------
  // Stops the machine for good with a diagnostic; from guest code this never returns.
  [[noreturn]] void stop(const std::string& diagnostic) { fibers_.stop(diagnostic); }
  bool stopped() const { return fibers_.stopped(); }
  const std::string& diagnostic() const { return fibers_.diagnostic(); }
  // Guest calls that the machine does not implement, by category; tests fail on them.
  void report_unimplemented(const std::string& what);
  const std::vector<std::string>& unimplemented() const { return unimplemented_; }
  // Something the user should hear of once (a limit reached, a file refused);
  // the host shows each text once.
  void report_notice(const std::string& text);
  const std::vector<std::string>& notices() const { return notices_; }

  // Host-side objects the programs keep beyond their memory, named by handles.
  ProgramObjects& program_objects() { return program_objects_; }

  // ---- devices, for the driver side -------------------------------------------
  Pic8259& pic() { return *pic_; }
  Pit8253& pit() { return *pit_; }
  Uart8250& com(int number);  // 1 or 2
  Crtc6845& crtc() { return *crtc_; }
  Speaker& speaker() { return *speaker_; }
  KeyboardPort& keyboard() { return *keyboard_; }
  // The DOS that pc::boot installed (pc/boot.h); the machine only holds it,
  // and lets it go after the DOS side's fibers.
  Dos& dos();
  void set_dos(std::shared_ptr<Dos> dos) { dos_ = std::move(dos); }
  // Connects the far side of COM1 or COM2 (nullptr: nothing plugged in).
  void attach_serial(int number, SerialLine* line);
  // Video memory segment of the current mode (B000h in mode 7, else B800h).
  std::uint16_t video_segment() const;

 private:
  struct PortRange {
    std::uint16_t first, last;
    std::function<std::uint8_t(std::uint16_t)> read;
    std::function<void(std::uint16_t, std::uint8_t)> write;
    bool timed;  // the device's next event may move when it is accessed
    // For a status register that only time changes: when it may next read
    // differently, in processor time.
    std::function<Nanos(Nanos cycles)> next_change;
  };
  // The last read of a port with next_change: a read right after it that finds
  // the same value is a program spinning on the register.
  struct StatusPoll {
    std::uint16_t port = 0xFFFF;
    std::uint64_t boundary = 0;
    std::uint8_t value = 0;
  };
  void wire_devices();
  void map_ports(std::uint16_t first, std::uint16_t last,
                 std::function<std::uint8_t(std::uint16_t)> read,
                 std::function<void(std::uint16_t, std::uint8_t)> write, bool timed = false);
  void deliver_interrupts() override;
  void run_handler(FarPtr target, Registers& r);

  std::optional<TraceArea> traced_interrupt(std::uint8_t n) const;
  void trace_uart(int number, Uart8250& u, std::uint8_t offset, bool write, std::uint8_t value);

  MachineConfig config_;
  Trace trace_;
  Memory memory_;
  StatusPoll status_poll_;
  bool interrupt_flag_ = true;

  std::unordered_map<std::uint32_t, std::shared_ptr<const Handler>> handlers_;
  std::unordered_map<std::uint16_t, std::uint16_t> next_handler_slot_;
  std::vector<PortRange> ports_;
  std::vector<std::int16_t> port_index_;  // port -> index into ports_, -1 none

  std::unique_ptr<Pic8259> pic_;
  std::unique_ptr<Pit8253> pit_;
  std::unique_ptr<Uart8250> com1_, com2_;
  std::unique_ptr<Crtc6845> crtc_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<KeyboardPort> keyboard_;
  // Held, not known: its deleter came with it from the boot.
  std::shared_ptr<Dos> dos_;

  bool reading_key_ = false;
  std::vector<std::string> unimplemented_;
  std::vector<std::string> notices_;
  ProgramObjects program_objects_;

  MachineTime time_;
  FiberSwitch& fibers_;  // time_'s
};

}  // namespace pc
