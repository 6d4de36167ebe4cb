#pragma once
// The protocols the desk moves files with, and the field's programs that speak
// them on standard input and output: lrzsz (sz/rz, sb/rb, sx/rx) and gkermit.
// --send-cmd and --receive-cmd put a program of the user's in their place.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::transfers {

enum class Protocol : std::uint8_t { zmodem, ymodem, xmodem_1k, xmodem_crc, kermit };
enum class Direction : std::uint8_t { send, receive };

struct ProtocolInfo {
  Protocol protocol;
  std::string_view name;  // "ZMODEM"
  // The program and its options; the file names follow a send. -k sends
  // YMODEM and XMODEM-1K in blocks of 1024 bytes. -vv asks lrzsz
  // for its progress lines on standard error; -R keeps what rz writes inside
  // its working folder; -E renames an incoming file whose name is taken (-y
  // overwrites instead, when asked). gkermit's -X makes it speak on standard
  // input and output although they are no terminal; -K keeps a file cut off.
  std::string_view send;
  std::string_view receive;
  std::string_view receive_overwriting;
  // XMODEM carries no names: a receive needs one, and a send takes one file.
  bool names_in_protocol;
};

std::span<const ProtocolInfo> protocols();
const ProtocolInfo& protocol_info(Protocol p);

// The user's replacements for the programs (--send-cmd, --receive-cmd); empty
// keeps the field's programs.
struct TransferCommands {
  std::string send;
  std::string receive;
};

struct TransferRequest {
  Direction direction = Direction::send;
  Protocol protocol = Protocol::zmodem;
  // Send: the files, relative to the drive folder. Receive: the name to save
  // as for XMODEM, else empty.
  std::vector<std::string> files;
  bool overwrite = false;  // receive: an incoming file may replace one of the same name
};

// The command line for /bin/sh -c, run in the drive folder. File names are
// quoted for the shell.
std::string transfer_command(const TransferRequest& request, const TransferCommands& commands);

// A word quoted for /bin/sh.
std::string shell_quoted(std::string_view word);

}  // namespace host::transfers
