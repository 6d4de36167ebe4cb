#pragma once
// What is plugged into a COM port of dwpc, from a --com1/--com2 option:
//   none | loopback | pty | modem[:PHONEBOOK] | tty:DEVICE
#include <filesystem>
#include <memory>
#include <string>

#include "pc/serial_line.h"

namespace host {

struct SerialBackend {
  std::unique_ptr<pc::SerialLine> line;  // null for "none"
  std::string description;               // shown to the user, e.g. the pty's name
};

// drive is drive C:'s folder (for the default phone book). On a bad spec or a
// failure to open, returns nullopt-like: line null and *error set.
SerialBackend make_serial_backend(const std::string& spec, const std::filesystem::path& drive, std::string* error);

// The spec text for --help.
std::string serial_backend_help();

}  // namespace host
