#include "host/app/host_program.h"

#include <array>
#include <string>

#include "doslib/dos_calls.h"
#include "host/app/video_renderer.h"
#include "pcterm/cell_terminal.h"
#include "pcterm/key_encoding.h"

namespace host {

namespace {

// Output taken in one go before the screen is drawn and the keyboard looked
// at: a burst costs a drawing per this much, and keys wait no longer.
constexpr std::size_t kOutputPerRound = 256 * 1024;
constexpr std::size_t kReadChunk = 64 * 1024;

constexpr std::uint8_t kColourTextMode = 3;

class Host {
 public:
  Host(pc::Machine& m, AppLink& link) : m_(m), link_(link) {}

  int run(const std::string& command) {
    if (command.empty()) {
      print("Runs a Linux program as the PC's application:\r\nHOST COMMAND [ARGUMENTS...]\r\n");
      return kHostCannotRun;
    }
    ensure_text_mode();
    VideoRenderer renderer(m_);
    AppCommand c;
    c.command = command;
    c.folder = m_.config().drive_c;
    c.rows = renderer.rows();
    c.columns = renderer.columns();
    std::string error;
    AppProcess* p = link_.start(c, &error);
    if (!p) {
      print("HOST: cannot run " + command + ": " + error + "\r\n");
      return kHostCannotRun;
    }
    pcterm::CellTerminal terminal(c.rows, c.columns, renderer.display());
    std::array<char, kReadChunk> buffer;
    for (;;) {
      // Whatever it wrote before it ended is waiting in the terminal by now.
      const bool ended = p->exit_status().has_value();
      std::size_t taken = 0;
      for (std::size_t n; taken < kOutputPerRound && (n = p->read(buffer)) > 0; taken += n)
        terminal.feed(std::string_view(buffer.data(), n));
      p->write(terminal.take_outgoing());
      p->flush();
      renderer.draw(terminal);
      renderer.tick();
      if (ended && taken < kOutputPerRound) break;
      if (!key_waiting(p)) continue;
      if (pcterm::send_key(terminal, read_key()) == pcterm::KeyOutcome::ctrl_break) break;
      p->write(terminal.take_outgoing());
    }
    renderer.draw(terminal);
    renderer.restore_cursor_shape();
    p->hang_up();  // what is left of it; its status is known from here on
    const std::optional<int> status = p->exit_status();
    link_.finish(p);
    return status ? AppProcess::exit_code(*status) : kHostCannotRun;
  }

 private:
  pc::Registers regs() const { return m_.registers(); }

  void print(const std::string& text) {
    doslib::DosCalls dos(m_);
    for (char ch : text) dos.put_char(ch);
  }

  // The terminal is text: a graphics mode gives way to the colour text mode.
  void ensure_text_mode() {
    pc::Registers r = regs();
    r.ax = 0x0F00;
    m_.interrupt(0x10, r);
    if (r.al() < 4 || r.al() == 7) return;
    r = regs();
    r.ax = kColourTextMode;
    m_.interrupt(0x10, r);
  }

  // INT 16h function 01h: with no key it lets the machine sleep until
  // something happens; meanwhile the driver wakes on `waiting_on`.
  bool key_waiting(AppProcess* waiting_on) {
    link_.set_waiting(waiting_on);
    pc::Registers r = regs();
    r.set_ah(0x01);
    m_.interrupt(0x16, r);
    link_.set_waiting(nullptr);
    return !r.zf();
  }

  std::uint16_t read_key() {
    pc::Registers r = regs();
    r.set_ah(0x00);
    m_.interrupt(0x16, r);
    return r.ax;
  }

  pc::Machine& m_;
  AppLink& link_;
};

std::string trimmed(const std::string& tail) {
  std::size_t first = tail.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::size_t last = tail.find_last_not_of(" \t\r");
  return tail.substr(first, last - first + 1);
}

}  // namespace

pc::ProgramImage host_image() {
  pc::ProgramImage image;
  image.program_name = kHostProgramName;
  image.code_paragraphs = 1;
  image.extra_paragraphs = 32;  // stack
  return image;
}

pc::ProgramEntry host_entry(std::shared_ptr<AppLink> link) {
  return [link](pc::Machine& m, const pc::ProgramStart& start) {
    Host host(m, *link);
    return host.run(trimmed(start.tail));
  };
}

int run_host_app(pc::Machine& m, std::shared_ptr<AppLink> link, const std::string& command) {
  constexpr const char* kAppProgramName = "HOSTAPP";
  m.dos().register_program(kAppProgramName,
                           [link, command](pc::Machine& machine, const pc::ProgramStart&) {
                             Host host(machine, *link);
                             return host.run(trimmed(command));
                           });
  pc::ProgramImage image = host_image();
  image.program_name = kAppProgramName;
  std::uint16_t error = 0;
  return m.dos().run_image(image, "", &error).value_or(kHostCannotRun);
}

}  // namespace host
