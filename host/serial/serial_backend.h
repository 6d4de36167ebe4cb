#pragma once
// What is plugged into a COM port of dwpc, from a --com1/--com2 option:
//   none | loopback | pty | modem[:PHONEBOOK] | tty:DEVICE
//
//   none        nothing plugged in
//   loopback    a loopback plug
//   pty         a pseudo-terminal; the description names its slave
//   pty:LINK    the same with a symbolic link LINK to the slave while dwpc runs
//   modem       a Hayes modem dialing through drive C:'s phonebook.txt
//   modem:FILE  the same through FILE (relative to the current folder)
//   tty:DEVICE  a host serial device
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/line/hayes_modem.h"
#include "pc/line/serial_line.h"

namespace host {

struct SerialBackend {
  std::unique_ptr<pc::SerialLine> line;  // null for "none"
  std::string description;               // shown to the user, e.g. the pty's name
  // The descriptors the host loop should wait on (for reading) while the
  // machine sleeps: input on any of them is something for the line. Asked
  // afresh before each sleep, as calls come and go. Always set; empty for
  // lines that need no waiting (none, loopback, a modem with no call).
  std::function<std::vector<int>()> wait_fds;
  // The host loop saw one of them readable. Always set.
  std::function<void(int fd)> readable;
  // What the status line calls it, as it is now ("modem", "modem 555-0100
  // exec:sh" during a call, "pty /dev/pts/3", "tty:/dev/ttyS0").
  std::function<std::string()> label = [] { return std::string(); };
  // The Hayes modem of a "modem" line, for its trace; null for the others.
  pc::HayesModem* modem = nullptr;
};

// drive is drive C:'s folder (for the default phone book, and the working folder
// of the phone book's programs). On a bad spec or a failure to open: line null,
// wait_fds set, and *error set.
SerialBackend make_serial_backend(const std::string& spec, const std::filesystem::path& drive,
                                  std::string* error);

// The forms --com1 and --com2 take, for --help.
std::string serial_backend_help();

}  // namespace host
