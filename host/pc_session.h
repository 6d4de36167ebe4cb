#pragma once
// One machine as dwpc's options describe it, with the suite's programs known
// to its DOS and the serial back-ends plugged into COM1 and COM2.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/app/app_link.h"
#include "host/options.h"
#include "host/serial/line_tap.h"
#include "host/serial/serial_backend.h"
#include "host/session_log.h"
#include "host/transfers/transfer_line.h"
#include "pc/machine.h"

namespace host {

struct PcSession {
  ~PcSession();
  // The back-ends outlive the machine whose UARTs point at them, and the
  // taps between them (which write the log) outlive it too.
  SerialBackend com1, com2;
  std::unique_ptr<SessionLog> log;
  // DWPC_TRACE_FILE, while the machine traces into it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace_file{nullptr, &std::fclose};
  std::unique_ptr<LineTap> tap1, tap2;  // null for a port with nothing plugged in
  // Between each UART and its tap: what lends the line to a transfer's program.
  std::unique_ptr<transfers::TransferLine> transfer1, transfer2;
  std::unique_ptr<pc::Machine> machine;
  // HOST's Linux programs; hung up when the session ends.
  std::shared_ptr<AppLink> apps;

  // What the loop waits on beside the terminal: both back-ends' descriptors,
  // and a Linux program's while HOST waits for it.
  std::vector<int> serial_wait_fds() const;
  // The loop saw one of them readable.
  void serial_readable(int fd) const;
  const SerialBackend& backend(int port) const { return port == 1 ? com1 : com2; }
  const LineTap* tap(int port) const { return (port == 1 ? tap1 : tap2).get(); }
  // The first COM port (1 or 2) with a call up, DCD on; 0 for none.
  int call_up() const;
  // "COM1: ..." for each port with something plugged in.
  std::vector<std::string> attached() const;
};

// nullptr with *error when a back-end cannot be opened, whether chosen or the
// default for a phone book on drive C:, or when DWPC_TRACE names no area or
// DWPC_TRACE_FILE cannot be opened.
std::unique_ptr<PcSession> open_pc_session(const DwpcOptions& options, std::string* error);

// The COM1 back-end when none is given: the modem when drive C: has a phone book.
std::string default_com1(const std::filesystem::path& drive);

}  // namespace host
