// A line between KTMODEM and a real XMODEM sender, for the tests against
// lrzsz: it runs a command on pipes (through /bin/sh -c) and passes bytes
// both ways, doing one thing to the first frame of one block the command
// sends:
//
//   xmodem_relay duplicate BLOCK COMMAND        the frame goes twice in a row
//   xmodem_relay stall BLOCK SECONDS COMMAND    the frame, and everything the
//                                               command sends after it, waits
//   xmodem_relay lose-last COMMAND              what the command sends just
//                                               before it ends is lost
//
// A frame is SOH and the 131 bytes after it; other bytes pass at once.
//
// lose-last (any protocol) is a far end on a pty that flushes its terminal as
// it ends, whose kernel discards its last reply before anyone has read it:
// each chunk waits kLastWords, and goes only if the command has not ended by
// then.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char kSoh = 0x01;
constexpr std::size_t kFrameBytes = 132;
constexpr auto kLastWords = std::chrono::milliseconds(100);

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

struct Relay {
  bool lose_last = false;
  bool duplicate = false;
  int block = 0;
  Clock::duration stall{};
  bool done = false;  // the block's frame has been dealt with
  std::string frame;
  std::string out;  // for the far side, from the command
  Clock::time_point release = Clock::time_point::min();

  void take(unsigned char c) {
    if (lose_last) {
      out.push_back(static_cast<char>(c));
      release = Clock::now() + kLastWords;
      return;
    }
    if (frame.empty() && c != kSoh) {
      out.push_back(static_cast<char>(c));
      return;
    }
    frame.push_back(static_cast<char>(c));
    if (frame.size() < kFrameBytes) return;
    const bool chosen = !done && static_cast<unsigned char>(frame[1]) == block;
    out += frame;
    if (chosen) {
      done = true;
      if (duplicate) {
        out += frame;
      } else {
        release = Clock::now() + stall;
      }
    }
    frame.clear();
  }
};

}  // namespace

int main(int argc, char** argv) {
  Relay relay;
  std::string command;
  if (argc == 4 && std::string(argv[1]) == "duplicate") {
    relay.duplicate = true;
    relay.block = std::atoi(argv[2]);
    command = argv[3];
  } else if (argc == 5 && std::string(argv[1]) == "stall") {
    relay.block = std::atoi(argv[2]);
    relay.stall = std::chrono::seconds(std::atoi(argv[3]));
    command = argv[4];
  } else if (argc == 3 && std::string(argv[1]) == "lose-last") {
    relay.lose_last = true;
    command = argv[2];
  } else {
    std::fprintf(stderr,
                 "usage: xmodem_relay duplicate BLOCK COMMAND | stall BLOCK SECONDS COMMAND |"
                 " lose-last COMMAND\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return 1;
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[0]);
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  int child_in = to_child[1];
  bool child_out_open = true;
  while (child_out_open || !relay.out.empty()) {
    const auto now = Clock::now();
    if (!relay.out.empty() && now >= relay.release) {
      if (!write_all(1, relay.out)) break;
      relay.out.clear();
    }
    if (!child_out_open) {
      if (!relay.out.empty()) usleep(10000);
      continue;
    }
    // Our input is read only while the command still takes it.
    pollfd p[2] = {{from_child[0], POLLIN, 0}, {child_in >= 0 ? 0 : -1, POLLIN, 0}};
    int wait_ms = -1;
    if (!relay.out.empty()) {
      wait_ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(relay.release - now).count() + 1);
    }
    if (poll(p, 2, wait_ms) < 0) continue;
    char buffer[4096];
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(from_child[0], buffer, sizeof buffer);
      if (n <= 0) {
        child_out_open = false;
        if (!relay.frame.empty()) relay.out += relay.frame;
        if (relay.lose_last && Clock::now() < relay.release) relay.out.clear();
      }
      for (ssize_t i = 0; i < n; ++i) relay.take(static_cast<unsigned char>(buffer[i]));
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) {
        close(child_in);
        child_in = -1;
      } else if (!write_all(child_in, std::string(buffer, static_cast<std::size_t>(n)))) {
        close(child_in);
        child_in = -1;
      }
    }
  }
  close(1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
