/*
 * Holds the table of protocol programs and builds the shell command for a transfer from it.
 * transfer_command picks the user's program or the table's by direction and overwrite, then adds
 * each file name through shell_quoted.
 */
#include "host/transfers/transfer_protocols.h"

#include <algorithm>

namespace host::transfers {

namespace {

constexpr ProtocolInfo kProtocols[] = {
    {Protocol::zmodem, "ZMODEM", "sz -vv -b", "rz -vv -b -R -E", "rz -vv -b -R -y", true},
    {Protocol::ymodem, "YMODEM", "sb -vv -b -k", "rb -vv -b -R -E", "rb -vv -b -R -y", true},
    {Protocol::xmodem_1k, "XMODEM-1K", "sx -vv -b -k", "rx -vv -b -c -R", "rx -vv -b -c -R -y",
     false},
    {Protocol::xmodem_crc, "XMODEM-CRC", "sx -vv -b", "rx -vv -b -c -R", "rx -vv -b -c -R -y",
     false},
    {Protocol::kermit, "Kermit", "gkermit -X -i -q -s", "gkermit -X -i -q -K -r",
     "gkermit -X -i -q -K -w -r", true},
};

}  // namespace

std::span<const ProtocolInfo> protocols() { return kProtocols; }

const ProtocolInfo& protocol_info(Protocol p) {
  // The result is dereferenced unchecked, so every Protocol value needs its row in kProtocols.
  return *std::find_if(std::begin(kProtocols), std::end(kProtocols),
                       [p](const ProtocolInfo& i) { return i.protocol == p; });
}

// Within single quotes the shell takes all but the quote itself literally, so a quote closes the
// word, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

std::string transfer_command(const TransferRequest& request, const TransferCommands& commands) {
  const ProtocolInfo& info = protocol_info(request.protocol);
  std::string command;
  if (request.direction == Direction::send) {
    command = commands.send.empty() ? std::string(info.send) : commands.send;
  } else if (!commands.receive.empty()) {
    // A replacement command is used as it stands, so the overwrite choice has no effect on it.
    command = commands.receive;
  } else {
    command = std::string(request.overwrite ? info.receive_overwriting : info.receive);
  }
  for (const std::string& f : request.files) command += " " + shell_quoted(f);
  return command;
}

}  // namespace host::transfers
