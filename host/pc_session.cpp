/*
 * Builds a PcSession in a fixed order and answers questions about its two ports. Back-ends and log
 * come first, as they can fail and end the opening with a null session; taps, machine, programs
 * and port connections follow. The query methods go through com1 and then com2, passing over
 * callbacks and lines that are not set.
 */
#include "host/pc_session.h"

#include "host/suite.h"
#include "shell/shell.h"

namespace host {

namespace {

// Linux file names are case-sensitive, so both usual spellings are tried; a mixed one such as
// Phonebook.txt is not found unless the file system ignores case.
constexpr const char* kPhoneBookNames[] = {"phonebook.txt", "PHONEBOOK.TXT"};

}  // namespace

std::string default_com1(const std::filesystem::path& drive) {
  std::error_code ec;
  for (const char* name : kPhoneBookNames) {
    if (std::filesystem::is_regular_file(drive / name, ec)) return "modem";
  }
  return "none";
}

PcSession::~PcSession() {
  // Runs before the members are destroyed, so the programs are ended while the machine still
  // exists. apps is null when opening failed early.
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

void PcSession::serial_readable(int fd) const {
  // The descriptor is offered to both back-ends without working out whose it is, so a readable
  // callback can be given one that is not its own.
  for (const SerialBackend* b : {&com1, &com2})
    if (b->readable) b->readable(fd);
}

int PcSession::call_up() const {
  int number = 1;
  for (const SerialBackend* b : {&com1, &com2}) {
    if (b->line && b->line->status(machine->now()).dcd) return number;
    // Counts empty ports too, so the result is the real port number: a call on COM2 alone gives 2.
    // With calls on both, COM1 wins.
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

  struct Port {
    int number;
    SerialBackend* backend;
    std::string spec;
    // Selects the wording of the error: the option the user typed, or the phone book that caused
    // the default.
    bool chosen;
  };
  Port ports[] = {
      {1, &session->com1, options.com1.value_or(default_com1(config.drive_c)), options.com1.has_value()},
      {2, &session->com2, options.com2, true},
  };
  // A back-end that cannot be opened stops dwpc, the modem chosen for the
  // phone book on drive C: too: a PC with COM1 silently empty would hide
  // the book's bad lines until the user has given up on the modem.
  for (Port& p : ports) {
    std::string why;
    *p.backend = make_serial_backend(p.spec, config.drive_c, &why);
    // Failure is told by the text in why, not by a missing line, which is normal for a port with
    // nothing plugged in.
    if (why.empty()) continue;
    *error = p.chosen ? "--com" + std::to_string(p.number) + " " + p.spec + ": " + why
                      : "COM" + std::to_string(p.number) + " (" + p.spec + ", for the phone book on drive C:): " + why;
    return nullptr;
  }

  if (!options.log_file.empty()) {
    session->log = SessionLog::open(options.log_file, std::chrono::system_clock::now(), error);
    if (!session->log) return nullptr;
  }
  for (int number : {1, 2}) {
    SerialBackend& backend = number == 1 ? session->com1 : session->com2;
    if (!backend.line) continue;
    auto tap = std::make_unique<LineTap>(backend.line.get());
    // The callbacks keep a raw pointer to the log, so it must be opened before the taps and
    // outlive them. Without a log the tap is still made, with its callbacks unset.
    if (SessionLog* log = session->log.get()) {
      tap->on_byte = [log, number](LineDirection d, std::uint8_t b, pc::Nanos now) { log->byte(number, d, b, now); };
      tap->on_dtr = [log, number](bool on, pc::Nanos now) { log->dtr(number, on, now); };
    }
    (number == 1 ? session->tap1 : session->tap2) = std::move(tap);
  }

  session->machine = std::make_unique<pc::Machine>(config);
  pc::Machine& m = *session->machine;
  shell::register_shell(m.dos());
  session->apps = register_suite(m.dos());
  m.attach_serial(1, session->tap1.get());
  m.attach_serial(2, session->tap2.get());
  return session;
}

}  // namespace host
