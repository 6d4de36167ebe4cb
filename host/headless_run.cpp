/*
 * Runs one program on the machine without the shell and turns the way it ended into an exit
 * status. headless_run opens the session, hands run_program to the machine and lets the desk loop
 * drive it until an end is reported. Output bytes collect in a buffer that is written after each
 * round, until the program draws on a screen the user can see; from then on they go through the
 * BIOS onto that screen. Two results are read at the end: the loop's, for how the run ended, and
 * run_program's, for what became of the program.
 */
#include "host/headless_run.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>

#include "host/desk_loop.h"
#include "host/pc_session.h"
#include "host/suite.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos_files.h"
#include "pcterm/cp437.h"

namespace host {

namespace {

// The kind starts as not_started so that a run which ends before run_program returns is not taken
// for exit code 0. exit_code counts only for ran, and message only for the kinds that failed.
struct RunOutcome {
  enum class Kind { not_started, ran, not_found, cannot_run } kind = Kind::not_started;
  int exit_code = 0;
  std::string message;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string dos_error_text(std::uint16_t error) {
  switch (error) {
    case pc::dos_error::insufficient_memory:
      return "not enough memory";
    case pc::dos_error::invalid_format:
      return "not a program file of this PC";
    default:
      return "DOS error " + std::to_string(error);
  }
}

// On the DOS side: the drive's file first, then the suite's built-in copy.
RunOutcome run_program(pc::Machine& m, const std::string& name, const std::string& tail) {
  const std::vector<std::string> candidates = program_candidates(name);
  for (const std::string& file : candidates) {
    std::uint16_t error = 0;
    auto code = m.dos().exec(file, tail, &error);
    if (code) return {RunOutcome::Kind::ran, *code, ""};
    // Only a missing file or folder moves on to the next name. A FOO.EXE that exists but cannot be
    // loaded ends the search, so that FOO.COM or the suite's copy does not quietly run in its
    // place.
    if (error != pc::dos_error::file_not_found && error != pc::dos_error::path_not_found)
      return {RunOutcome::Kind::cannot_run, 0, "cannot run " + file + ": " + dos_error_text(error)};
  }
  for (const SuiteProgram& p : suite_programs()) {
    // The comparison is exact and the candidates are upper case, so a suite program is found only
    // if its file_name is upper case too.
    if (std::find(candidates.begin(), candidates.end(), p.file_name) == candidates.end()) continue;
    std::uint16_t error = 0;
    auto code = m.dos().run_image(p.image, tail, &error);
    if (code) return {RunOutcome::Kind::ran, *code, ""};
    return {RunOutcome::Kind::cannot_run, 0,
            "cannot run " + p.file_name + ": " + dos_error_text(error)};
  }
  std::string names;
  // Three candidates read "FOO, FOO.EXE or FOO.COM"; a single one stands alone.
  for (std::size_t i = 0; i < candidates.size(); ++i)
    names += (i == 0 ? "" : i + 1 == candidates.size() ? " or " : ", ") + candidates[i];
  return {RunOutcome::Kind::not_found, 0,
          "no program " + name + ": drive C: (" + m.config().drive_c.string() + ") has no " +
              names + ", and the suite has no program of that name"};
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from where it stopped. An error
    // drops the rest without telling the caller.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void complain(const std::string& text) { write_all(STDERR_FILENO, "dwpc: " + text + "\n"); }

}  // namespace

std::vector<std::string> program_candidates(const std::string& name) {
  std::string base = upper(name);
  std::size_t slash = base.find_last_of("\\/:");
  // Only a dot after the last separator counts as an extension: "..\foo" still yields three names,
  // while "foo.com" yields just FOO.COM.
  if (base.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos)
    return {base};
  return {base, base + ".EXE", base + ".COM"};
}

std::string DosOutputText::convert(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    // A carriage return is held until the next byte shows whether it belongs to a line end, even
    // when that byte comes in a later call. CR CR LF becomes CR LF: the second CR releases the
    // first and is then swallowed by the line feed.
    if (pending_cr_) {
      pending_cr_ = false;
      if (b == '\n') {
        out.push_back('\n');
        continue;
      }
      out.push_back('\r');
    }
    if (b == '\r') {
      pending_cr_ = true;
    } else if (b < 0x20 || b == 0x7F) {
      out.push_back(static_cast<char>(b));
    } else {
      // One byte can become several: 0x82, an e with an acute accent, leaves as the two bytes C3
      // A9.
      pcterm::append_utf8(out, pcterm::cp437_to_unicode(b));
    }
  }
  return out;
}

int headless_run(const DwpcOptions& options) {
  std::string error;
  auto session = open_pc_session(options, &error);
  if (!session) {
    complain(error);
    return kExitUsage;
  }
  pc::Machine& m = *session->machine;

  std::string pending;
  DosOutputText text;
  auto flush = [&] {
    if (pending.empty()) return;
    write_all(STDOUT_FILENO, options.raw ? pending : text.convert(pending));
    pending.clear();
  };
  // Standard output goes to stdout until the program draws on a screen the
  // user can see; from then on its text belongs on that screen beside the
  // drawing, as on the PC.
  const bool can_draw =
      isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && TerminalWriter::locale_is_utf8();
  VideoWatch drawn(m);
  bool on_screen = false;
  m.dos().stdout_sink = [&](std::uint8_t b) {
    // The switch is one-way: once on_screen is set, the watch is not asked again and no later byte
    // goes back to the buffer. Where drawing cannot be shown, every byte stays in the buffer.
    if (!on_screen && can_draw && drawn.changed()) on_screen = true;
    if (!on_screen) {
      pending.push_back(static_cast<char>(b));
      return;
    }
    // Sends the byte through the BIOS teletype call, INT 10h with AH = 0Eh, using a copy of the
    // registers so that setting AX and BX here does not itself alter the program's own.
    pc::Registers r = m.registers();
    r.set_ah(0x0E);
    r.set_al(b);
    r.bx = 0x0007;
    m.interrupt(0x10, r);
  };

  RunOutcome outcome;
  m.start([&] { outcome = run_program(m, options.program, options.tail); });

  SignalWatch signals;
  DeskIo io;
  io.input_fd = STDIN_FILENO;
  io.input_is_terminal = isatty(STDIN_FILENO) != 0;
  io.after_round = flush;
  io.serial_fds = [&session] { return session->serial_wait_fds(); };
  io.serial_readable = [&session](int fd) { session->serial_readable(fd); };
  bool shown = false;
  // Text written so far has to reach the ordinary screen before the terminal is taken over. A null
  // writer means the program runs on unshown.
  io.open_when_drawn = [&]() -> std::unique_ptr<TerminalWriter> {
    flush();
    if (!can_draw) return nullptr;
    std::string why;
    auto writer = TerminalWriter::open(STDIN_FILENO, STDOUT_FILENO, nullptr, &why);
    if (!writer) complain(why + "; " + options.program + " runs on without showing its screen");
    shown = writer != nullptr;
    return writer;
  };
  KeyDecoderOptions keys;
  keys.prefix = options.escape;
  DeskLoop loop(m, signals, std::move(io), keys);
  DeskResult result = loop.run();
  SignalWatch::hold_terminating();  // until every group has ended
  loop.close_terminal();
  // The terminal gets its own screen back; the program's last words stay on
  // it, as text a DOS program leaves on the screen stays at the prompt.
  if (shown && result.end == DeskEnd::dos_finished) {
    // Blank lines at the foot of the screen are cut down to one line end: "OK" followed by three
    // CR LF pairs keeps one. A blank screen shrinks to a lone CR LF and prints nothing. A fresh
    // converter is used so that a CR held from the program's output does not mix in.
    std::string last = pc::bios::screen_text(m);
    while (last.ends_with("\r\n\r\n")) last.resize(last.size() - 2);
    if (last != "\r\n") write_all(STDOUT_FILENO, DosOutputText().convert(last));
  }
  flush();
  for (const std::string& n : m.notices()) complain(n);

  switch (result.end) {
    case DeskEnd::stopped:
      complain("the PC stopped: " + result.diagnostic);
      return kExitMachineStopped;
    case DeskEnd::signal:
      return kExitSignalBase + result.signal;
    case DeskEnd::quit:  // the user interrupted the program, as CTRL-C would
      return kExitSignalBase + SIGINT;
    case DeskEnd::keys_ran_out:
      complain("standard input ended while " + options.program + " waits for a key");
      return kExitInputEnded;
    case DeskEnd::input_closed:
    // Here the program's own outcome decides the status, unlike at the desk, where closed input
    // gives 1.
    case DeskEnd::dos_finished:
      break;
  }
  switch (outcome.kind) {
    case RunOutcome::Kind::ran:
      return outcome.exit_code;
    case RunOutcome::Kind::not_found:
      complain(outcome.message);
      return kExitNotFound;
    case RunOutcome::Kind::cannot_run:
    case RunOutcome::Kind::not_started:
      complain(outcome.message.empty() ? options.program + " did not run" : outcome.message);
      return kExitCannotRun;
  }
  return kExitCannotRun;
}

}  // namespace host
