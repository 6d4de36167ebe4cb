// dwpc: the virtual PC in the terminal (the desk), one program headless
// (`dwpc run`), or the suite's program files (--write-images).
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "host/app/host_program.h"
#include "host/desk_loop.h"
#include "host/headless_run.h"
#include "host/options.h"
#include "host/owned_groups.h"
#include "host/pc_session.h"
#include "host/suite.h"
#include "shell/shell_boot.h"

namespace {

void complain(const std::string& text) { std::fprintf(stderr, "dwpc: %s\n", text.c_str()); }

// Meant for after the terminal is closed: the names go out as one comma-separated line on standard
// error, and a run that met none prints nothing.
void report_unimplemented(const pc::Machine& m) {
  if (m.unimplemented().empty()) return;
  std::string list;
  for (const std::string& u : m.unimplemented()) list += (list.empty() ? "" : ", ") + u;
  complain("guest calls this PC does not implement: " + list);
}

int run_desk(const host::DwpcOptions& options) {
  // The options and what they plug in are checked first, so that their own
  // errors are the ones reported.
  std::string error;
  auto session = host::open_pc_session(options, &error);
  if (!session) {
    complain(error);
    return host::kExitUsage;
  }
  // Both ends have to be a terminal, so `dwpc | tee log` ends here with status 2 even though its
  // input is one.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    complain(
        "the desk needs a terminal on standard input and output; `dwpc run PROGRAM` runs one "
        "program without it");
    return host::kExitUsage;
  }
  for (const std::string& a : session->attached()) complain(a);
  host::SignalWatch signals;
  auto writer = host::TerminalWriter::open(STDIN_FILENO, STDOUT_FILENO, nullptr, &error);
  if (!writer) {
    complain(error);
    return host::kExitUsage;
  }
  pc::Machine& m = *session->machine;
  int app_exit_code = 0;
  // With --app the shell gets a callback to run in place of its prompt. The callback holds
  // references to locals of this function and may run at any time during loop.run(), so these have
  // to outlive the loop; its exit code is read only after the loop has ended.
  if (options.app) {
    shell::boot_shell(m, [&m, &session, &options, &app_exit_code] {
      app_exit_code = host::run_host_app(m, session->apps, *options.app);
    });
  } else {
    shell::boot_shell(m);
  }
  std::vector<host::transfers::TransferPort> ports;
  for (int number : {1, 2}) {
    // A port without a transfer line is left out of the list. The raw pointer stays owned by the
    // session, which is declared before the transfer desk and so is destroyed after it.
    host::transfers::TransferLine* line =
        (number == 1 ? session->transfer1 : session->transfer2).get();
    if (line)
      ports.push_back({number, line, [line](pc::Nanos now) { return line->status(now).dcd; }});
  }
  // A relative folder is resolved against the current one: --drive demo started in /work gives
  // /work/demo.
  const std::filesystem::path drive = std::filesystem::absolute(
      m.config().drive_c.empty() ? std::filesystem::path(".") : m.config().drive_c);
  host::transfers::TransferDesk transfers(drive, {options.send_cmd, options.receive_cmd},
                                          std::move(ports));
  host::DeskIo io;
  io.input_fd = STDIN_FILENO;
  io.writer = std::move(writer);
  io.transfers = &transfers;
  // The loop waits on one list, so the session's descriptors and those of the transfers are joined
  // anew at each call; either set may change while the desk runs.
  io.serial_fds = [&session, &transfers] {
    std::vector<int> fds = session->serial_wait_fds();
    std::vector<int> more = transfers.wait_fds();
    fds.insert(fds.end(), more.begin(), more.end());
    return fds;
  };
  // The joined list does not record whose a descriptor is, so both are told of it and each has to
  // cope with one that belongs to the other.
  io.serial_readable = [&session, &transfers](int fd) {
    session->serial_readable(fd);
    transfers.readable(fd);
  };
  io.call_up = [&session] { return session->call_up(); };
  if (session->log) io.after_round = [&session, &m] { session->log->flush(m.now()); };
  host::SessionStatus status(*session);
  if (options.status_line) {
    // A transfer's text takes the line while there is one; otherwise the session's own status
    // shows. With --no-status, io.status stays empty.
    io.status.emplace([&status, &transfers](pc::Nanos now) {
      if (std::optional<std::string> text = transfers.status_text(now))
        return host::StatusView{*text, true};
      return status.view(now);
    });
  }
  host::KeyDecoderOptions keys;
  keys.prefix = options.escape;
  host::DeskLoop loop(m, signals, std::move(io), keys);
  host::DeskResult result = loop.run();
  host::SignalWatch::hold_terminating();  // until every group has ended
  loop.close_terminal();

  // These lines were printed before the desk took the terminal and are printed again now that it
  // has been given back, ahead of the other closing messages.
  for (const std::string& a : session->attached()) complain(a);
  report_unimplemented(m);
  for (const std::string& n : m.notices()) complain(n);
  // Without --app, app_exit_code is still 0 when DOS finishes. A signal is reported the shell's
  // way: SIGTERM, 15, gives 128 + 15 = 143.
  switch (result.end) {
    case host::DeskEnd::dos_finished:
      return app_exit_code;
    case host::DeskEnd::quit:
      return 0;
    case host::DeskEnd::stopped:
      complain("the PC stopped: " + result.diagnostic);
      return host::kExitMachineStopped;
    case host::DeskEnd::signal:
      return host::kExitSignalBase + result.signal;
    case host::DeskEnd::input_closed:
    case host::DeskEnd::keys_ran_out:
      complain("the terminal's input ended");
      return 1;
  }
  return 1;
}

int write_images(const host::DwpcOptions& options) {
  std::string error;
  if (host::write_suite_images(options.images_folder, &error)) return 0;
  complain(error);
  return 1;
}

}  // namespace

int run_command(const host::DwpcOptions& options) {
  switch (options.command) {
    case host::DwpcCommand::write_images:
      return write_images(options);
    case host::DwpcCommand::run:
      return host::headless_run(options);
    case host::DwpcCommand::desk:
      return run_desk(options);
  }
  return 1;
}

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Descendants that leave their groups come back here to be ended.
  host::owned_groups::become_subreaper();
  host::ParsedCommandLine parsed = host::parse_command_line(argc, argv);
  if (!parsed.options) {
    std::fputs(parsed.message.c_str(), parsed.message_is_error ? stderr : stdout);
    return parsed.exit_status;
  }
  // The status is kept while the remaining children are killed and reaped. By then the command has
  // returned and its session is gone, so whatever is still a child is a leftover.
  const int status = run_command(*parsed.options);
  host::owned_groups::end_children();
  return status;
}
