/*
 * Builds one machine from dwpc's options and answers the host loop's questions about its serial
 * ports. open_pc_session opens the back-ends, then the log, puts a tap and a transfer line over
 * each plugged-in port, boots the machine, and then hooks up tracing and attaches the lines. These
 * layers hold raw pointers to one another, so the order of PcSession's members decides what is
 * destroyed first. When a back-end, the log or the trace cannot be set up, nullptr is returned and
 * what was built so far is dropped.
 */
#include "host/pc_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/suite.h"
#include "pc/boot.h"
#include "shell/shell_boot.h"

namespace host {

namespace {

// Both spellings are tried because host file names may be case-sensitive; a mixed-case name such
// as Phonebook.txt is not looked for.
constexpr const char* kPhoneBookNames[] = {"phonebook.txt", "PHONEBOOK.TXT"};

// "COM1 > 41", a byte as the trace shows it, with its character when it has one.
std::string line_byte_text(int port, LineDirection d, std::uint8_t b) {
  char text[32];
  const char arrow = d == LineDirection::out ? '>' : '<';
  // Printable ASCII only: 0x41 sent on port 1 gives "COM1 > 41 'A'", while 0x0D gives "COM1 > 0D",
  // so a control byte cannot break up the trace line.
  if (b >= 0x20 && b < 0x7F)
    std::snprintf(text, sizeof text, "COM%d %c %02X '%c'", port, arrow, b, b);
  else
    std::snprintf(text, sizeof text, "COM%d %c %02X", port, arrow, b);
  return text;
}

// DWPC_TRACE=serial,bios,dos,modem (or all) turns the machine's trace on, to
// DWPC_TRACE_FILE (appended) or else standard error.
bool start_trace(PcSession& session, std::string* error) {
  const char* names = std::getenv("DWPC_TRACE");
  // An unset or empty variable is success with no trace, and DWPC_TRACE_FILE is then not even
  // opened.
  if (names == nullptr || *names == 0) return true;
  const std::optional<std::uint8_t> areas = pc::Trace::parse(names, error);
  if (!areas) {
    *error = "DWPC_TRACE: " + *error;
    return false;
  }
  std::FILE* out = stderr;
  if (const char* file = std::getenv("DWPC_TRACE_FILE"); file != nullptr && *file != 0) {
    // What is typed on line crosses the trace, passwords too: a new file is
    // the user's alone, as the session log's is.
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A failed open and a failed fdopen both end as a null trace_file, so the one test below
    // covers both and errno still tells why.
    session.trace_file.reset(fd < 0 ? nullptr : ::fdopen(fd, "a"));
    if (!session.trace_file) {
      *error = std::string("DWPC_TRACE_FILE ") + file + ": " + std::strerror(errno);
      return false;
    }
    out = session.trace_file.get();
    // Line buffering hands each finished line to the file at once, so the trace can be followed
    // while the machine runs.
    std::setvbuf(out, nullptr, _IOLBF, 0);
  }
  // The sink keeps a bare FILE pointer. That holds because trace_file is declared before machine
  // in PcSession and so is closed after the machine is gone.
  session.machine->trace().enable(
      *areas, [out](const std::string& line) { std::fputs(line.c_str(), out); });
  return true;
}

}  // namespace

std::string default_com1(const std::filesystem::path& drive) {
  // With the error_code overload, a missing or unreadable folder counts as having no phone book
  // instead of throwing.
  std::error_code ec;
  for (const char* name : kPhoneBookNames) {
    if (std::filesystem::is_regular_file(drive / name, ec)) return "modem";
  }
  return "none";
}

PcSession::~PcSession() {
  // This runs before any member is destroyed, so the machine and the lines still exist while the
  // programs are ended. apps is null when open_pc_session gave up early.
  if (apps) apps->end_all();
}

std::vector<int> PcSession::serial_wait_fds() const {
  std::vector<int> fds;
  for (const SerialBackend* b : {&com1, &com2}) {
    if (!b->wait_fds) continue;
    std::vector<int> more = b->wait_fds();
    fds.insert(fds.end(), more.begin(), more.end());
  }
  if (apps) {
    std::vector<int> more = apps->wait_fds();
    fds.insert(fds.end(), more.begin(), more.end());
  }
  return fds;
}

// Each descriptor is offered to both back-ends, without a check of which one listed it.
void PcSession::serial_readable(int fd) const {
  for (const SerialBackend* b : {&com1, &com2})
    if (b->readable) b->readable(fd);
}

int PcSession::call_up() const {
  int number = 1;
  for (const SerialBackend* b : {&com1, &com2}) {
    // DCD is asked for at the machine's own time. The number also advances past an empty port, so
    // a call on COM2 alone gives 2.
    if (b->line && b->line->status(machine->now()).dcd) return number;
    ++number;
  }
  return 0;
}

std::vector<std::string> PcSession::attached() const {
  std::vector<std::string> lines;
  int number = 1;
  for (const SerialBackend* b : {&com1, &com2}) {
    if (b->line) lines.push_back("COM" + std::to_string(number) + ": " + b->description);
    ++number;
  }
  return lines;
}

std::unique_ptr<PcSession> open_pc_session(const DwpcOptions& options, std::string* error) {
  auto session = std::make_unique<PcSession>();
  pc::MachineConfig config = machine_config(options);

  // chosen affects only the wording of the error: a COM1 picked by default is explained by the
  // phone book, not by an option the user did not give.
  struct Port {
    int number;
    SerialBackend* backend;
    std::string spec;
    bool chosen;
  };
  Port ports[] = {
      {1, &session->com1, options.com1.value_or(default_com1(config.drive_c)),
       options.com1.has_value()},
      {2, &session->com2, options.com2, true},
  };
  // A back-end that cannot be opened stops dwpc, the modem chosen for the
  // phone book on drive C: too: a PC with COM1 silently empty would hide
  // the book's bad lines until the user has given up on the modem.
  for (Port& p : ports) {
    std::string why;
    *p.backend = make_serial_backend(p.spec, config.drive_c, &why);
    // Success is judged by the empty reason, not by the line, since a port may rightly have no
    // line.
    if (why.empty()) continue;
    *error = p.chosen ? "--com" + std::to_string(p.number) + " " + p.spec + ": " + why
                      : "COM" + std::to_string(p.number) + " (" + p.spec +
                            ", for the phone book on drive C:): " + why;
    return nullptr;
  }

  if (!options.log_file.empty()) {
    session->log = SessionLog::open(options.log_file, std::chrono::system_clock::now(), error);
    if (!session->log) return nullptr;
  }
  // The chain is built from the back-end outward: the tap points at the back-end's line and the
  // transfer line at the tap. Moving the tap's unique_ptr into the session leaves the tap itself
  // in place, so the pointer taken just before stays good.
  for (int number : {1, 2}) {
    SerialBackend& backend = number == 1 ? session->com1 : session->com2;
    if (!backend.line) continue;
    auto tap = std::make_unique<LineTap>(backend.line.get());
    (number == 1 ? session->transfer1 : session->transfer2) =
        std::make_unique<transfers::TransferLine>(tap.get());
    (number == 1 ? session->tap1 : session->tap2) = std::move(tap);
  }

  session->machine = std::make_unique<pc::Machine>(config);
  pc::boot(*session->machine);
  pc::Machine& m = *session->machine;
  // Tracing starts after boot, so the boot itself is not traced.
  if (!start_trace(*session, error)) return nullptr;
  pc::Trace& trace = m.trace();
  for (int number : {1, 2}) {
    LineTap* tap = (number == 1 ? session->tap1 : session->tap2).get();
    SessionLog* log = session->log.get();
    // The hooks are set only if a log or the serial trace wants them; otherwise bytes pass without
    // being formatted.
    if (tap == nullptr || (log == nullptr && !trace.on(pc::TraceArea::serial))) continue;
    // log and number are copied, as they end with this loop pass. trace is a reference to the
    // machine's own object, which lives on after this function returns.
    tap->on_byte = [log, &trace, number](LineDirection d, std::uint8_t b, pc::Nanos now) {
      if (log) log->byte(number, d, b, now);
      trace.write(pc::TraceArea::serial, now, line_byte_text(number, d, b));
    };
    tap->on_dtr = [log, &trace, number](bool on, pc::Nanos now) {
      if (log) log->dtr(number, on, now);
      trace.write(pc::TraceArea::serial, now,
                  "COM" + std::to_string(number) + (on ? " DTR on" : " DTR off"));
    };
    tap->on_break = [log, &trace, number](bool on, pc::Nanos now) {
      if (log) log->line_break(number, on, now);
      trace.write(pc::TraceArea::serial, now,
                  "COM" + std::to_string(number) + (on ? " break on" : " break off"));
    };
  }
  for (SerialBackend* b : {&session->com1, &session->com2})
    if (b->modem && trace.on(pc::TraceArea::modem))
      b->modem->on_trace = [&m](std::string_view text) {
        m.trace().write(pc::TraceArea::modem, m.now(), text);
      };
  // The shell and the suite are registered with DOS after boot. The suite's link is kept so that
  // the destructor can end its programs.
  shell::register_shell(m.dos());
  session->apps = register_suite(m.dos());
  // The UARTs get the outermost layer of each chain, or null for a port with nothing plugged in.
  m.attach_serial(1, session->transfer1.get());
  m.attach_serial(2, session->transfer2.get());
  return session;
}

}  // namespace host
