// Programs as far ends: on a pty (exec:) and on pipes (pipe:), their working
// folder, their end, and hanging up on them.
#include "host/serial/process_far_end.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <string>

#include "backend_test_support.h"
#include "host/signal_watch.h"

namespace host {
namespace {

using ::testing::HasSubstr;
using Wiring = ProcessFarEnd::Wiring;
using backend_test::host_now;
using backend_test::wait_for;

struct Call {
  std::unique_ptr<ProcessFarEnd> far_end;
  std::string received;

  Call(const std::string& command, Wiring wiring, const std::filesystem::path& folder) {
    std::string error;
    far_end = ProcessFarEnd::start(command, wiring, folder, &error);
    EXPECT_TRUE(far_end) << error;
  }

  void send(std::string_view text) {
    far_end->send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  // Takes what the program wrote.
  void pump() {
    far_end->poll(host_now());
    std::uint8_t buffer[256];
    while (std::size_t n = far_end->receive(buffer))
      received.append(reinterpret_cast<char*>(buffer), n);
  }
  std::vector<int> fds() const { return far_end->wait_fds(); }
  bool wait_for_text(const std::string& text) {
    return wait_for(
        [&] {
          pump();
          return received.find(text) != std::string::npos;
        },
        fds());
  }
  bool wait_for_end() {
    return wait_for(
        [&] {
          pump();
          return !far_end->alive();
        },
        fds());
  }
};

struct ProcessFarEndTest : ::testing::Test {
  backend_test::TempFolder folder;
};

TEST_F(ProcessFarEndTest, ExecRunsTheCommandOnATerminalThatEchoesAndTranslates) {
  Call call("stty size; cat", Wiring::pty, folder.path());
  ASSERT_TRUE(call.wait_for_text("24 80\r\n"));
  call.send("abc\r");
  // The terminal echoes the line (CR read as NL) and cat's line comes back with CR NL.
  ASSERT_TRUE(call.wait_for_text("abc\r\nabc\r\n")) << call.received;
  EXPECT_TRUE(call.far_end->alive());
}

TEST_F(ProcessFarEndTest, PipeRunsTheCommandOnPlainPipesWithoutItsErrors) {
  Call call("echo oops >&2; test -t 0 || echo pipes; while read -r line; do echo \"<$line>\"; done",
            Wiring::pipes, folder.path());
  call.send("hello\r\n");
  ASSERT_TRUE(call.wait_for_text(">\n"));
  EXPECT_EQ(call.received, "pipes\n<hello\r>\n");
}

TEST_F(ProcessFarEndTest, RunsInTheWorkingFolderAndEndsOnlyAfterItsLastBytesAreTaken) {
  for (Wiring wiring : {Wiring::pty, Wiring::pipes}) {
    Call call("pwd; printf last", wiring, folder.path());
    ASSERT_TRUE(call.wait_for_end());
    std::string nl = wiring == Wiring::pty ? "\r\n" : "\n";
    EXPECT_EQ(call.received, folder.path().string() + nl + "last");
    ASSERT_TRUE(call.far_end->wait_status());
    EXPECT_TRUE(WIFEXITED(*call.far_end->wait_status()));
    EXPECT_TRUE(call.far_end->wait_fds().empty());
  }
}

TEST_F(ProcessFarEndTest, ACommandTheShellCannotFindEndsAtOnceWith127) {
  Call call("/nonexistent/program", Wiring::pipes, folder.path());
  ASSERT_TRUE(call.wait_for_end());
  ASSERT_TRUE(call.far_end->wait_status());
  EXPECT_EQ(WEXITSTATUS(*call.far_end->wait_status()), 127);
}

TEST_F(ProcessFarEndTest, AWorkingFolderThatCannotBeEnteredGivesNoFarEnd) {
  for (Wiring wiring : {Wiring::pty, Wiring::pipes}) {
    std::string error;
    EXPECT_FALSE(ProcessFarEnd::start("true", wiring, folder.path() / "missing", &error));
    EXPECT_THAT(error, HasSubstr("cannot enter the working folder"));
  }
}

TEST_F(ProcessFarEndTest, NextEventIsNowWhileBytesWaitAndNeverWhenIdle) {
  Call call("cat", Wiring::pipes, folder.path());
  EXPECT_EQ(call.far_end->next_event(host_now()), pc::kNever);
  call.send("x");
  pc::Nanos at = 0;
  ASSERT_TRUE(wait_for(
      [&] {
        at = host_now();
        return call.far_end->next_event(at) == at;
      },
      call.fds()));
  std::uint8_t b = 0;
  EXPECT_EQ(call.far_end->receive({&b, 1}), 1u);
  EXPECT_EQ(b, 'x');
  EXPECT_EQ(call.far_end->next_event(host_now()), pc::kNever);
}

// The numbers 1 to n as seq writes them on a terminal (NL as CR NL).
std::string numbers_on_a_terminal(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + "\r\n";
  return text;
}

// An XOFF stops a program on a terminal with IXON at once: what it wrote and
// dwpc had read already waits as well, until the XON; nothing is lost. A
// program that turned IXON off takes both bytes as its own.
TEST_F(ProcessFarEndTest, OnATerminalWithIxonAnXoffHoldsTheOutputUntilTheXon) {
  for (bool ixon : {true, false}) {
    Call call(std::string("stty -echo") + (ixon ? "" : " -ixon") +
                  "; echo ready; read line; seq 1 3000; echo done",
              Wiring::pty, folder.path());
    ASSERT_TRUE(call.wait_for_text("ready\r\n")) << call.received;
    call.received.clear();
    call.send("\r");
    // Read from the program without taking: its bytes wait in dwpc.
    ASSERT_TRUE(wait_for(
        [&] {
          call.far_end->poll(host_now());
          return call.far_end->ready() >= 1024;
        },
        call.fds()));
    call.send("\x13");
    std::uint8_t b = 0;
    EXPECT_EQ(call.far_end->receive({&b, 1}), ixon ? 0u : 1u) << ixon;
    EXPECT_EQ(call.far_end->ready() == 0, ixon);
    if (ixon) {
      EXPECT_EQ(call.far_end->next_event(host_now()), pc::kNever);
    } else {
      call.received.push_back(static_cast<char>(b));
    }
    call.send("\x11");
    ASSERT_TRUE(call.wait_for_text("done\r\n")) << ixon << ": " << call.received.size();
    EXPECT_TRUE(call.received == numbers_on_a_terminal(3000) + "done\r\n") << ixon;
  }
}

// Hanging up ends the whole job, a program that ignores SIGHUP too, and
// leaves no zombie.
TEST_F(ProcessFarEndTest, HangingUpEndsTheJobAndReapsIt) {
  // Members of the job that outlive the shell come to this process, which
  // reaps them below; whatever init does with them, none may be left alive.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  auto job_gone = [](pid_t job) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return kill(-job, 0) != 0;
  };
  struct Case {
    const char* command;
    bool killed;  // the shell itself dies of a signal (rather than having ended)
  };
  const Case cases[] = {
      {"sleep 30 & echo ready; exec sleep 30", true},
      {"trap '' HUP; echo ready; sleep 30; :", true},
      // The shell dies of SIGHUP; a descendant that ignores it must not live on.
      {"(trap '' HUP; exec sleep 30) & echo ready; wait", true},
      // The shell has ended by itself before the hang-up; its job has not.
      {"(trap '' HUP; exec sleep 30) & echo ready", false},
  };
  for (Wiring wiring : {Wiring::pty, Wiring::pipes}) {
    for (const Case& c : cases) {
      Call call(c.command, wiring, folder.path());
      pid_t pid = call.far_end->pid();
      ASSERT_TRUE(call.wait_for_text("ready")) << c.command;
      if (c.killed) {
        ASSERT_TRUE(call.far_end->alive()) << c.command;
      } else {
        // The call is over once the shell has ended; the modem then hangs up.
        ASSERT_TRUE(wait_for([&] {
          call.pump();
          return call.far_end->wait_status().has_value();
        }));
      }
      pc::Nanos started = host_now();
      call.far_end->hang_up();
      EXPECT_LT(host_now() - started, ProcessFarEnd::hang_up_grace + pc::kSecond) << c.command;
      EXPECT_FALSE(call.far_end->alive());
      ASSERT_TRUE(call.far_end->wait_status()) << c.command;
      EXPECT_EQ(WIFSIGNALED(*call.far_end->wait_status()), c.killed) << c.command;
      EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << c.command;  // reaped already
      EXPECT_TRUE(wait_for([&] { return job_gone(pid); })) << c.command << ": the job lives on";
    }
  }
}

// dwpc's emergency exit (a second SIGTERM while the loop is stuck) runs no
// destructors; the far end's whole job ends all the same.
TEST_F(ProcessFarEndTest, TheEmergencyExitEndsTheJobsOfCallsStillUp) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t dwpc = fork();
  ASSERT_GE(dwpc, 0);
  if (dwpc == 0) {
    SignalWatch watch;
    std::string error;
    auto far_end = ProcessFarEnd::start("(trap '' HUP; exec sleep 30) & wait", Wiring::pipes,
                                        folder.path(), &error);
    pid_t job = far_end ? far_end->pid() : 0;
    (void)!write(report[1], &job, sizeof job);
    raise(SIGTERM);  // taken by the watch, never by a loop
    raise(SIGTERM);  // the emergency exit
    _exit(99);
  }
  close(report[1]);
  pid_t job = 0;
  ASSERT_EQ(read(report[0], &job, sizeof job), static_cast<long>(sizeof job));
  close(report[0]);
  ASSERT_GT(job, 0);
  int status = 0;
  ASSERT_EQ(waitpid(dwpc, &status, 0), dwpc);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  EXPECT_TRUE(wait_for([&] {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return kill(-job, 0) != 0;
  })) << "the job lives on";
}

}  // namespace
}  // namespace host
