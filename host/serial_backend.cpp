/*
 * Turns a port's spec text into a line object and a description for the user. "none" leaves the
 * line null without touching *error, which tells it apart from an unknown spec.
 */
#include "host/serial_backend.h"

#include "pc/serial_test_lines.h"

namespace host {

SerialBackend make_serial_backend(const std::string& spec, const std::filesystem::path& drive, std::string* error) {
  (void)drive;
  SerialBackend b;
  if (spec == "none") {
    b.description = "nothing attached";
    return b;
  }
  if (spec == "loopback") {
    b.line = std::make_unique<pc::LoopbackLine>();
    b.description = "loopback plug";
    return b;
  }
  if (error) *error = "unknown serial back-end '" + spec + "' (" + serial_backend_help() + ")";
  return b;
}

std::string serial_backend_help() { return "none | loopback"; }

}  // namespace host
