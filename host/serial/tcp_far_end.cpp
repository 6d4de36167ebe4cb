#include "host/serial/tcp_far_end.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace host {

// ---- telnet ------------------------------------------------------------------------

void TelnetFilter::from_server(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
                               std::vector<std::uint8_t>& replies) {
  // state_ and verb_ outlive the call, so a sequence cut in two by a read boundary is still
  // understood.
  for (std::uint8_t b : in) {
    // Telnet sends a lone carriage return as CR NUL, and the NUL is dropped here. Any other byte
    // is handled as ordinary input: CR LF passes both bytes on, and an IAC after CR still starts a
    // command.
    if (state_ == State::carriage_return) {
      state_ = State::data;
      if (b == 0) continue;
    }
    switch (state_) {
      case State::data:
      case State::carriage_return:
        if (b == iac) {
          state_ = State::command;
        } else {
          data.push_back(b);
          if (b == '\r') state_ = State::carriage_return;
        }
        break;
      case State::command:
        // A doubled IAC stands for one data byte of 255.
        if (b == iac) {
          data.push_back(iac);
          state_ = State::data;
        } else if (b == will || b == wont || b == do_ || b == dont) {
          verb_ = b;
          state_ = State::option;
        } else if (b == sb) {
          state_ = State::subnegotiation;
        } else {
          state_ = State::data;  // NOP, GA, DM, AYT...: nothing to show
        }
        break;
      case State::option:
        // Each option is refused once and then remembered, so that two sides cannot answer each
        // other for ever. DO 1 is answered with WONT 1, a second DO 1 gets no answer, and after
        // DONT 1 a new DO 1 is refused afresh. WILL and WONT work the same way through
        // refused_will_.
        if (verb_ == do_ && !refused_do_[b]) {  // DO x: we will not
          replies.insert(replies.end(), {iac, wont, b});
          refused_do_[b] = true;
        } else if (verb_ == dont) {  // DONT x: it agrees we do not
          refused_do_[b] = false;
        } else if (verb_ == will && !refused_will_[b]) {  // WILL x: it need not
          replies.insert(replies.end(), {iac, dont, b});
          refused_will_[b] = true;
        } else if (verb_ == wont) {  // WONT x: it agrees it does not
          refused_will_[b] = false;
        }
        state_ = State::data;
        break;
      case State::subnegotiation:
        // The contents of a subnegotiation are thrown away; only IAC SE ends it. IAC followed by
        // anything else, a doubled IAC included, goes back to skipping.
        if (b == iac) state_ = State::subnegotiation_iac;
        break;
      case State::subnegotiation_iac:
        state_ = b == se ? State::data : State::subnegotiation;
        break;
    }
  }
}

// The reverse of the unescaping above: 255 becomes 255 255, and 13 becomes 13 0. It needs no
// state, as each byte is escaped by itself.
void TelnetFilter::to_server(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  for (std::uint8_t b : in) {
    out.push_back(b);
    if (b == iac) out.push_back(iac);
    if (b == '\r') out.push_back(0);
  }
}

// ---- name lookup -------------------------------------------------------------------

struct TcpFarEnd::Lookup {
  // Guards the members below, which the lookup thread fills in and take_lookup reads.
  std::mutex mutex;
  bool done = false;
  std::string error;
  std::vector<std::vector<std::uint8_t>> addresses;
};

namespace {

// getaddrinfo's answers as sockaddr bytes; the error text when there are none.
std::string resolve(const std::string& host, std::uint16_t port, int flags,
                    std::vector<std::vector<std::uint8_t>>& out, int* code) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo would list each address once for every type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  *code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (*code != 0) return "cannot find " + host + ": " + gai_strerror(*code);
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(a->ai_addr);
    // Copied with its length, because freeaddrinfo releases the list, and because IPv4 and IPv6
    // addresses differ in size.
    out.emplace_back(bytes, bytes + a->ai_addrlen);
  }
  freeaddrinfo(found);
  return {};
}

}  // namespace

// ---- the far end ---------------------------------------------------------------------

TcpFarEnd::TcpFarEnd(Protocol protocol, std::uint16_t port) : protocol_(protocol), port_(port) {}

TcpFarEnd::~TcpFarEnd() { hang_up(); }

std::unique_ptr<TcpFarEnd> TcpFarEnd::connect(const std::string& host, std::uint16_t port,
                                              Protocol protocol, std::string* error) {
  std::unique_ptr<TcpFarEnd> far_end(new TcpFarEnd(protocol, port));
  int code = 0;
  std::string why = resolve(host, port, AI_NUMERICHOST, far_end->addresses_, &code);
  if (why.empty()) {
    far_end->try_next_address();
  } else if (code == EAI_NONAME) {
    // A name: looked up on a thread that owns its share of the result, so the
    // far end may go away while the lookup still runs.
    auto lookup = std::make_shared<Lookup>();
    far_end->lookup_ = lookup;
    std::thread([lookup, host, port] {
      std::vector<std::vector<std::uint8_t>> addresses;
      int result = 0;
      std::string failure = resolve(host, port, 0, addresses, &result);
      std::lock_guard<std::mutex> lock(lookup->mutex);
      lookup->addresses = std::move(addresses);
      lookup->error = std::move(failure);
      lookup->done = true;
    }).detach();
  } else {
    if (error) *error = why;
    return nullptr;
  }
  if (far_end->state_ == State::failed) {
    if (error) *error = far_end->failure_;
    return nullptr;
  }
  return far_end;
}

void TcpFarEnd::send(std::span<const std::uint8_t> bytes) {
  if (hung_up_) return;
  if (protocol_ == Protocol::telnet) {
    std::vector<std::uint8_t> escaped;
    // Escaped before queueing, so waiting_ holds bytes in their final form and on_connected can
    // write them as they are.
    TelnetFilter::to_server(bytes, escaped);
    put_to_peer(escaped);
  } else {
    put_to_peer(bytes);
  }
}

void TcpFarEnd::put_to_peer(std::span<const std::uint8_t> bytes) {
  if (state_ == State::connected) {
    socket_.write(bytes);
  } else if (state_ == State::resolving || state_ == State::connecting) {
    // In the closed and failed states neither branch applies and the bytes are dropped.
    waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
  }
}

std::size_t TcpFarEnd::receive(std::span<std::uint8_t> out) {
  std::size_t n = std::min(out.size(), data_.size());
  std::copy_n(data_.begin(), n, out.begin());
  data_.erase(data_.begin(), data_.begin() + static_cast<long>(n));
  return n;
}

bool TcpFarEnd::alive() {
  if (hung_up_) return false;
  switch (state_) {
    case State::resolving:
    case State::connecting:
    case State::connected:
      return true;
    case State::closed:
      // What the peer sent before closing can still be taken; the far end counts as ended once
      // receive has emptied data_.
      return !data_.empty();
    case State::failed:
      return false;
  }
  return false;
}

// state_ is left as it was, so the other methods test hung_up_ first. The destructor calls this
// again, possibly on an object already hung up. A lookup still running keeps its own share of the
// result.
void TcpFarEnd::hang_up() {
  hung_up_ = true;
  socket_.close();
  lookup_.reset();
  data_.clear();
  waiting_.clear();
}

void TcpFarEnd::poll(pc::Nanos now) {
  if (hung_up_) return;
  // Comes first, so that a connection completed in this poll is also read in it.
  advance(now);
  if (state_ == State::connected) read_from_peer(now, false);
}

pc::Nanos TcpFarEnd::next_event(pc::Nanos now) {
  if (hung_up_) return pc::kNever;
  if (!data_.empty()) return now;
  switch (state_) {
    case State::resolving:
    case State::connecting:
      // Asks to be polled when advance will next look: at once before the first check, otherwise
      // one interval after the last one, but never in the past.
      return checked_before_ ? std::max(now, last_check_ + connect_check_interval) : now;
    case State::connected:
      read_from_peer(now, true);
      // A close found by this read also returns now, so the caller notices the change of state
      // without delay.
      if (!data_.empty() || state_ != State::connected) return now;
      // Output still queued needs another visit soon, since read_from_peer is where it gets
      // flushed.
      return socket_.output_pending() ? now + FdChannel::read_interval : pc::kNever;
    case State::closed:
    case State::failed:
      break;
  }
  return pc::kNever;
}

int TcpFarEnd::wait_fd() const {
  if (hung_up_ || state_ != State::connected || !socket_.worth_waiting_on()) return -1;
  // Stops waking the loop while half a buffer is still unread; poll goes on reading up to the full
  // limit.
  if (data_.size() >= FdChannel::input_capacity / 2) return -1;
  return socket_.fd();
}

std::vector<int> TcpFarEnd::wait_fds() const {
  int fd = wait_fd();
  return fd < 0 ? std::vector<int>{} : std::vector<int>{fd};
}

void TcpFarEnd::readable(int fd) {
  // Ignores a report about a descriptor that is not the current socket.
  if (fd == socket_.fd()) socket_.mark_readable();
}

// Looks at the lookup and the connection in progress, at most once per
// connect_check_interval.
void TcpFarEnd::advance(pc::Nanos now) {
  if (state_ != State::resolving && state_ != State::connecting) return;
  // If the clock has gone back behind last_check_, the check is made rather than held off until
  // time catches up.
  if (checked_before_ && now >= last_check_ && now - last_check_ < connect_check_interval) return;
  checked_before_ = true;
  last_check_ = now;
  // take_lookup may move the state on to connecting, so the next line can check the new connection
  // in the same pass.
  if (state_ == State::resolving) take_lookup();
  if (state_ == State::connecting) check_connect();
}

void TcpFarEnd::take_lookup() {
  if (!lookup_) return;
  std::lock_guard<std::mutex> lock(lookup_->mutex);
  if (!lookup_->done) return;
  addresses_ = std::move(lookup_->addresses);
  std::string error = lookup_->error;
  lookup_.reset();
  if (!error.empty()) {
    fail(error);
    return;
  }
  try_next_address();
}

void TcpFarEnd::try_next_address() {
  while (next_address_ < addresses_.size()) {
    // The index moves on before the attempt, so each address is tried once even though
    // check_connect comes back here after a failure.
    const std::vector<std::uint8_t>& address = addresses_[next_address_++];
    auto* sa = reinterpret_cast<const sockaddr*>(address.data());
    int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      failure_ = std::string("cannot make a socket: ") + std::strerror(errno);
      continue;
    }
    int one = 1;
    // Sends small writes, such as single typed characters, without waiting to gather more.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    socket_ = FdChannel(fd);
    if (::connect(fd, sa, static_cast<socklen_t>(address.size())) == 0) {
      on_connected();
      return;
    }
    if (errno == EINPROGRESS) {
      state_ = State::connecting;
      return;
    }
    // The text is made before close, which could change errno. It is kept so that the reason of
    // the last failed attempt is reported if no address is left.
    failure_ = std::string("cannot connect: ") + std::strerror(errno);
    socket_.close();
  }
  fail(failure_.empty() ? "no address to connect to" : failure_);
}

void TcpFarEnd::check_connect() {
  pollfd p{socket_.fd(), POLLOUT, 0};
  // With a zero timeout this only asks whether the attempt is over. A refused connection is
  // reported too, so SO_ERROR is needed to tell success (0) from failure.
  if (::poll(&p, 1, 0) <= 0) return;
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(socket_.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  if (error == 0) {
    on_connected();
    return;
  }
  failure_ = std::string("cannot connect: ") + std::strerror(error);
  socket_.close();
  try_next_address();
}

void TcpFarEnd::on_connected() {
  state_ = State::connected;
  // Forgets the reasons left by earlier addresses that did not answer.
  failure_.clear();
  socket_.write(waiting_);
  waiting_.clear();
}

void TcpFarEnd::fail(std::string why) {
  state_ = State::failed;
  failure_ = std::move(why);
  socket_.close();
  waiting_.clear();
}

void TcpFarEnd::read_from_peer(pc::Nanos now, bool force) {
  // Bytes left unread stay in the kernel, where TCP flow control slows the peer. A read that
  // starts just under the limit adds at most one more input_capacity, as telnet decoding never
  // lengthens the input, so data_ stays below twice that size.
  if (data_.size() >= FdChannel::input_capacity) return;
  if (!socket_.fill(now, force)) return;
  if (socket_.output_pending()) socket_.flush();
  std::array<std::uint8_t, FdChannel::input_capacity> raw;
  std::size_t n = socket_.take(raw);
  if (protocol_ == Protocol::telnet) {
    std::vector<std::uint8_t> data, replies;
    telnet_.from_server({raw.data(), n}, data, replies);
    data_.insert(data_.end(), data.begin(), data.end());
    // A full queue drops whole refusals, never part of one.
    std::size_t whole = std::min(replies.size(), socket_.output_room() / 3 * 3);
    if (whole != 0) socket_.write({replies.data(), whole});
  } else {
    data_.insert(data_.end(), raw.begin(), raw.begin() + static_cast<long>(n));
  }
  // Tested after the bytes have been stored, so data that arrived along with the close is not
  // lost.
  if (socket_.hung_up()) {
    state_ = State::closed;
    socket_.close();
  }
}

}  // namespace host
