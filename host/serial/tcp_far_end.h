#pragma once
// A TCP peer answering a call: `tcp:HOST:PORT` (plain bytes) or
// `telnet:HOST:PORT` (a telnet server, talked to as a plain byte stream).
//
// Connecting never blocks: a numeric address is connected to at once, a name is
// looked up on a thread of its own; every address found is tried in turn. Until
// the connection stands, bytes sent wait in the queue. A peer that refuses, or
// a name that resolves to nothing, ends the far end (alive() false).
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/serial/fd_channel.h"
#include "pc/line/far_end.h"

namespace host {

// The telnet side of a `telnet:` call, as a byte filter with no I/O. Every
// option is refused (DO → WONT, WILL → DONT; WONT and DONT need no answer, as
// we are in that state already), so the session stays a network virtual
// terminal: commands and subnegotiations are stripped, IAC IAC is a data 0xFF
// and CR NUL a bare CR. Towards the server 0xFF is doubled and a CR goes out as
// CR NUL, as the NVT wants it.
class TelnetFilter {
 public:
  static constexpr std::uint8_t iac = 255, dont = 254, do_ = 253, wont = 252, will = 251, sb = 250,
                                se = 240;

  // Bytes from the server: the data they carry goes to `data`, the answers the
  // server must get go to `replies`, whole three-byte refusals. Every option
  // is refused (WONT to DO, DONT to WILL) once, and again only after the
  // server has acknowledged (DONT, WONT), so a flood of requests gets no flood
  // of answers and no reply loop.
  void from_server(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
                   std::vector<std::uint8_t>& replies);
  // Bytes for the server, escaped.
  static void to_server(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

 private:
  enum class State { data, carriage_return, command, option, subnegotiation, subnegotiation_iac };
  State state_ = State::data;
  std::uint8_t verb_ = 0;
  std::bitset<256> refused_do_, refused_will_;
};

class TcpFarEnd : public pc::FarEnd {
 public:
  enum class Protocol { raw, telnet };

  // nullptr (and *error) when the host is neither a name nor an address, or
  // every address refused at once (as the local host does); a refusal that
  // takes a round trip is seen later, through alive().
  static std::unique_ptr<TcpFarEnd> connect(const std::string& host, std::uint16_t port,
                                            Protocol protocol, std::string* error);
  ~TcpFarEnd() override;

  void send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> out) override;
  // True while connecting and connected; false once the peer closed (and its
  // last bytes were taken), refused, or could not be found.
  bool alive() override;
  void hang_up() override;
  pc::Nanos next_event(pc::Nanos now) override;
  void poll(pc::Nanos now) override;

  bool connected() const { return state_ == State::connected; }
  // Why the connection failed; empty while it has not.
  const std::string& failure() const { return failure_; }
  // What the host loop waits on; -1 while there is nothing to wait on.
  int wait_fd() const;
  std::vector<int> wait_fds() const;
  // The host loop saw wait_fd readable.
  void readable(int fd);
  // How often the lookup and a connection in progress are looked at.
  static constexpr pc::Nanos connect_check_interval = 10 * pc::kMillisecond;

  struct Lookup;  // a name lookup running on its own thread

 private:
  enum class State { resolving, connecting, connected, closed, failed };

  TcpFarEnd(Protocol protocol, std::uint16_t port);
  void advance(pc::Nanos now);
  void take_lookup();
  void try_next_address();
  void check_connect();
  void on_connected();
  void fail(std::string why);
  void read_from_peer(pc::Nanos now, bool force);
  void put_to_peer(std::span<const std::uint8_t> bytes);

  Protocol protocol_;
  std::uint16_t port_;
  State state_ = State::resolving;
  std::shared_ptr<Lookup> lookup_;
  std::vector<std::vector<std::uint8_t>> addresses_;  // sockaddr bytes, in the order to try
  std::size_t next_address_ = 0;
  FdChannel socket_;
  std::vector<std::uint8_t> waiting_;  // sent before the connection stood
  TelnetFilter telnet_;
  std::deque<std::uint8_t> data_;  // received data, after the telnet filter
  pc::Nanos last_check_ = 0;       // of the lookup or the connection attempt
  bool checked_before_ = false;
  std::string failure_;
  bool hung_up_ = false;
};

}  // namespace host
