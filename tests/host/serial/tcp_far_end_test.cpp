// TCP and telnet peers as far ends, against listening sockets on 127.0.0.1.
#include "host/serial/tcp_far_end.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backend_test_support.h"

namespace host {
namespace {

using backend_test::host_now;
using backend_test::wait_for;
using ::testing::HasSubstr;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// A socket bound to 127.0.0.1 on a port of its own.
class LocalPort {
 public:
  explicit LocalPort(bool listening) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    if (listening) ::listen(fd_, 4);
  }
  ~LocalPort() {
    if (peer_ >= 0) ::close(peer_);
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  int listener() const { return fd_; }

  // The connection of the far end, accepted while pumping it.
  bool accept(const std::function<void()>& pump) {
    return wait_for([&] {
      pump();
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) == 1)
        peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      return peer_ >= 0;
    });
  }
  void send(const std::vector<std::uint8_t>& b) const {
    ASSERT_EQ(::send(peer_, b.data(), b.size(), 0), long(b.size()));
  }
  // Reads until `count` bytes came, pumping the far end meanwhile.
  std::vector<std::uint8_t> read(std::size_t count, const std::function<void()>& pump) const {
    std::vector<std::uint8_t> got;
    wait_for([&] {
      pump();
      std::uint8_t buffer[256];
      long n = ::recv(peer_, buffer, sizeof buffer, 0);
      if (n > 0) got.insert(got.end(), buffer, buffer + n);
      return got.size() >= count;
    });
    return got;
  }
  void close_peer() {
    ::close(peer_);
    peer_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  std::uint16_t port_ = 0;
};

struct Client {
  std::unique_ptr<TcpFarEnd> far_end;
  std::vector<std::uint8_t> received;

  void pump() {
    far_end->poll(host_now());
    std::uint8_t buffer[256];
    while (std::size_t n = far_end->receive(buffer))
      received.insert(received.end(), buffer, buffer + n);
  }
  std::vector<int> fds() const {
    int fd = far_end->wait_fd();
    return fd < 0 ? std::vector<int>{} : std::vector<int>{fd};
  }
  bool wait_for_received(std::size_t count) {
    return wait_for(
        [&] {
          pump();
          return received.size() >= count;
        },
        fds());
  }
};

Client connect(const std::string& host, std::uint16_t port, TcpFarEnd::Protocol protocol) {
  std::string error;
  Client c{TcpFarEnd::connect(host, port, protocol, &error), {}};
  EXPECT_TRUE(c.far_end) << error;
  return c;
}

TEST(TcpFarEnd, CarriesPlainBytesBothWaysAndEndsAfterThePeerClosed) {
  LocalPort server(true);
  Client client = connect("127.0.0.1", server.port(), TcpFarEnd::Protocol::raw);
  // Sent while connecting: kept until the connection stands.
  client.far_end->send(bytes("yo\xff\r"));
  ASSERT_TRUE(server.accept([&] { client.pump(); }));
  EXPECT_EQ(text(server.read(4, [&] { client.pump(); })), "yo\xff\r");
  EXPECT_TRUE(client.far_end->connected());

  server.send(bytes(std::string_view("hi\xff\r\0", 5)));
  ASSERT_TRUE(client.wait_for_received(5));
  EXPECT_EQ(client.received, bytes(std::string_view("hi\xff\r\0", 5)));

  server.send(bytes("bye"));
  server.close_peer();
  client.received.clear();
  // Its last bytes still come, then the far end is gone.
  ASSERT_TRUE(wait_for([&] {
    client.far_end->poll(host_now());
    if (!client.far_end->alive()) return true;
    std::uint8_t b;
    if (client.far_end->receive({&b, 1}) == 1) client.received.push_back(b);
    return false;
  }));
  EXPECT_EQ(text(client.received), "bye");
  EXPECT_EQ(client.far_end->wait_fd(), -1);
}

TEST(TcpFarEnd, ARefusedConnectionGivesNoFarEnd) {
  LocalPort closed(false);  // bound, never listening: connections are refused
  std::string error;
  std::unique_ptr<TcpFarEnd> far_end =
      TcpFarEnd::connect("127.0.0.1", closed.port(), TcpFarEnd::Protocol::raw, &error);
  if (far_end) {
    // The refusal took a round trip: the far end ends with it.
    ASSERT_TRUE(wait_for([&] {
      far_end->poll(host_now());
      return !far_end->alive();
    }));
    error = far_end->failure();
  }
  EXPECT_THAT(error, HasSubstr("refused"));
}

// "localhost" is looked up on a thread; when it resolves to ::1 first, that
// address is refused and the next one, 127.0.0.1, is tried.
TEST(TcpFarEnd, ANameIsLookedUpAndEachAddressTriedInTurn) {
  LocalPort server(true);
  Client client = connect("localhost", server.port(), TcpFarEnd::Protocol::raw);
  client.far_end->send(bytes("ping"));
  ASSERT_TRUE(server.accept([&] { client.pump(); })) << client.far_end->failure();
  EXPECT_EQ(text(server.read(4, [&] { client.pump(); })), "ping");
}

TEST(TcpFarEnd, ATelnetServerIsRefusedEveryOptionAndTalksPlainBytes) {
  LocalPort server(true);
  Client client = connect("127.0.0.1", server.port(), TcpFarEnd::Protocol::telnet);
  ASSERT_TRUE(server.accept([&] { client.pump(); }));
  constexpr std::uint8_t IAC = 255, DO = 253, DONT = 254, WILL = 251, WONT = 252, SB = 250,
                         SE = 240;
  server.send({IAC,  DO, 1,   IAC,           WILL, 3,    IAC,  SB, 24,  1,
               IAC,  SE, 'A', IAC,           IAC,  'B',  '\r', 0,  'C', IAC,
               WONT, 5,  IAC, 241 /* NOP */, 'D',  '\r', '\n'});
  ASSERT_TRUE(client.wait_for_received(8));
  EXPECT_EQ(text(client.received),
            "A\xff"
            "B\rCD\r\n");
  EXPECT_EQ(server.read(6, [&] { client.pump(); }),
            (std::vector<std::uint8_t>{IAC, WONT, 1, IAC, DONT, 3}));

  client.far_end->send(bytes("\xff\rx"));
  EXPECT_EQ(server.read(5, [&] { client.pump(); }),
            (std::vector<std::uint8_t>{IAC, IAC, '\r', 0, 'x'}));
}

// The filter's state carries across reads: a server's bytes give the same
// data and replies however they are split.
TEST(TelnetFilter, GivesTheSameResultForAnySplitOfTheInput) {
  const std::vector<std::uint8_t> input = {'a',  255, 253, 24,  'b', 255,  250, 24,
                                           255,  255, 1,   255, 240, '\r', 0,   'c',
                                           '\r', 255, 255, 255, 251, 1,    '\r'};
  const std::string data = "ab\rc\r\xff\r";
  const std::vector<std::uint8_t> replies = {255, 252, 24, 255, 254, 1};
  for (std::size_t chunk : {input.size(), std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
    TelnetFilter filter;
    std::vector<std::uint8_t> got_data, got_replies;
    for (std::size_t i = 0; i < input.size(); i += chunk) {
      std::size_t n = std::min(chunk, input.size() - i);
      filter.from_server({input.data() + i, n}, got_data, got_replies);
    }
    EXPECT_EQ(text(got_data), data) << "chunks of " << chunk;
    EXPECT_EQ(got_replies, replies) << "chunks of " << chunk;
  }
}

// A server flooding requests gets each option refused once, and again only
// after it acknowledged the refusal; the flood costs no answers of its own.
TEST(TelnetFilter, RefusesEachOptionOncePerStateChange) {
  constexpr std::uint8_t IAC = 255, DO = 253, DONT = 254, WILL = 251, WONT = 252;
  std::vector<std::uint8_t> flood;
  for (int i = 0; i < 10000; ++i)
    flood.insert(flood.end(), {IAC, DO, 1, IAC, WILL, 3, IAC, DO, 24});
  TelnetFilter filter;
  std::vector<std::uint8_t> data, replies;
  filter.from_server(flood, data, replies);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(replies, (std::vector<std::uint8_t>{IAC, WONT, 1, IAC, DONT, 3, IAC, WONT, 24}));

  replies.clear();
  const std::vector<std::uint8_t> acknowledged = {IAC, DONT, 1,    IAC, WONT, 3,  IAC, DO,
                                                  1,   IAC,  WILL, 3,   IAC,  DO, 24};
  filter.from_server(acknowledged, data, replies);
  EXPECT_EQ(replies, (std::vector<std::uint8_t>{IAC, WONT, 1, IAC, DONT, 3}));
}

}  // namespace
}  // namespace host
