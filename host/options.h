#pragma once
// dwpc's command line: what machine to boot and what to do with it (the desk,
// one program headless, or writing the suite's program files).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine_config.h"

namespace host {

enum class DwpcCommand { desk, run, write_images };

struct DwpcOptions {
  DwpcCommand command = DwpcCommand::desk;
  std::filesystem::path drive;  // drive C:; empty: the current folder
  pc::DosVersion dos = {3, 30};
  pc::VideoAdapter video = pc::VideoAdapter::cga;
  std::string rom_date = "01/10/86";
  std::optional<std::string> com1;  // unset: "modem" when the drive has a phone book, else "none"
  std::string com2 = "none";
  std::filesystem::path print_file;  // empty: PRINTER.OUT on drive C:
  std::uint64_t print_limit_bytes = 1024 * 1024;
  std::filesystem::path images_folder;  // --write-images
  std::filesystem::path log_file;       // --log: bytes crossing COM1 and COM2; empty for none
  bool status_line = true;              // off with --no-status
  // run: the program, its DOS command tail (leading blank included), and
  // whether standard output keeps the code page 437 bytes.
  std::string program;
  std::string tail;
  bool raw = false;
  // desk: the programs CTRL-] s and CTRL-] r run in place of lrzsz and
  // gkermit (the file names follow); empty for those.
  std::string send_cmd;
  std::uint8_t escape = 0x1D;  // --escape: the prefix key's byte (CTRL-])
  std::string receive_cmd;
  // desk: a Linux command HOST runs as the application after AUTOEXEC.BAT.
  std::optional<std::string> app;
};

// What parsing decided: go on with the options, or end at once with a text
// (help, or an error) and an exit status.
struct ParsedCommandLine {
  std::optional<DwpcOptions> options;
  std::string message;
  bool message_is_error = false;
  int exit_status = 0;
};

// The multi-call names: a link called like a program of the suite runs it.
inline constexpr const char* kMultiCallNames[] = {"modemcfg", "voicecfg", "dwvsetup"};

// argv as main gets it. argv[0]'s base name picks the multi-call form, in
// which every argument belongs to the program's command tail.
ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// The DOS command tail for arguments: each after a blank, as COMMAND passes it.
std::string dos_tail(const std::vector<std::string>& arguments);

// The machine the options describe, in real time.
pc::MachineConfig machine_config(const DwpcOptions& options);

}  // namespace host
