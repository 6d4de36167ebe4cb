#pragma once
// One machine as dwpc's options describe it, with the suite's programs known
// to its DOS and the serial back-ends plugged into COM1 and COM2.
#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/serial/serial_backend.h"
#include "pc/machine.h"

namespace host {

struct PcSession {
  // The back-ends outlive the machine whose UARTs point at them.
  SerialBackend com1, com2;
  std::unique_ptr<pc::Machine> machine;

  // What the loop waits on beside the terminal: both back-ends' descriptors.
  std::vector<int> serial_wait_fds() const;
  // "COM1: ..." for each port with something plugged in.
  std::vector<std::string> attached() const;
};

// nullptr with *error when a back-end cannot be opened, whether chosen or the
// default for a phone book on drive C:.
std::unique_ptr<PcSession> open_pc_session(const DwpcOptions& options, std::string* error);

// The COM1 back-end when none is given: the modem when drive C: has a phone book.
std::string default_com1(const std::filesystem::path& drive);

}  // namespace host
