// KTMODEM's XMODEM against lrzsz as a user meets it: KTMODEM resident under
// the shell dials preset 1 through the Hayes modem, whose phone book reaches
// `rx -X -b` or `sx -X -b` on pipes; F2 or F3 with "=x" moves the file. The
// machine runs in virtual time; the peer is a real process, so host time
// passes only while the machine waits for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/serial/serial_backend.h"
#include "host/user_terminal/key_names.h"
#include "ktmodem/ktmodem_data.h"
#include "pc/devices/keyboard_port.h"
#include "serial_test_guest.h"
#include "tests/support/desk.h"

namespace {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanos;

bool lrzsz_installed() {
  return access("/usr/bin/sx", X_OK) == 0 && access("/usr/bin/rx", X_OK) == 0;
}

// rx and sx keep their own time-outs in host time; instrumented by the
// sanitizers the desk runs several times slower and misses them now and then.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif

std::string file_bytes(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i)
    s.push_back(static_cast<char>((i * 61 + i / 251 + 3) & 0xFF));
  return s;
}

std::size_t rounded_up(std::size_t size) { return (size + 127) / 128 * 128; }

class LrzszDesk {
 public:
  // Preset 1 dials 77, which reaches `phone_book_target`; preset 2, when
  // `second_target` is given, dials 78, which reaches it.
  LrzszDesk(const std::string& phone_book_target, std::uint8_t speed_code,
            const std::string& second_target = "") {
    std::ofstream(d.drive() / "phonebook.txt")
        << "77  " << phone_book_target << "\n"
        << (second_target.empty() ? "" : "78  " + second_target + "\n");
    std::string error;
    backend_ = host::make_serial_backend("modem", d.drive(), &error);
    EXPECT_TRUE(backend_.line) << error;
    d.machine().attach_serial(1, backend_.line.get());
    d.type("ktmodem\r");
    d.type("cls\r");
    modem::KtModemData& k = data();
    k.settings.block.dial.entry_number[1].assign("77");
    k.settings.block.entry_baud[1] = speed_code;
    k.settings.block.entry_parity[1] = 0x03;
    k.settings.block.entry_screen[1] = 0;
    k.settings.block.dial.entry_number[2].assign(second_target.empty() ? "" : "78");
    k.settings.block.entry_baud[2] = speed_code;
    k.settings.block.entry_parity[2] = 0x03;
    k.settings.block.entry_screen[2] = 0;
  }

  modem::KtModemData& data() { return d.resident_data<modem::KtModemData>(); }
  std::string status() {
    std::string s;
    for (int c = 2; c < 61; ++c) s.push_back(static_cast<char>(d.cell(10, c).character));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  std::string title() {
    std::string s;
    for (int c = 2; c < 9; ++c) s.push_back(static_cast<char>(d.cell(1, c).character));
    return s;
  }

  // Runs against the host peer until `done`, for at most `limit` of host time.
  bool run_until(const std::function<bool()>& done, Nanos limit = 60 * kSecond) {
    return serial_test::run_against_host(d.machine(), backend_, done, limit);
  }
  void key(std::string_view name) {
    d.machine().keyboard().press(host::key_word_from_name(name).value());
    const Nanos until = d.machine().now() + 100 * kMillisecond;
    run_until([&] { return d.machine().now() >= until; });
  }
  void type(std::string_view text) {
    for (char c : text) {
      d.machine().keyboard().press(host::key_word_from_char(static_cast<std::uint8_t>(c)));
      const Nanos until = d.machine().now() + 40 * kMillisecond;
      run_until([&] { return d.machine().now() >= until; });
    }
  }

  // Dials preset 1 and waits for on-line mode, however long the call takes.
  bool go_online() {
    key("ALT-M");
    key("F3");
    return run_until([&] { return title() == "ON-LINE"; });
  }
  // F2 or F3, the name with =x, the key again; true at "Transfer complete.".
  bool transfer(std::string_view function_key, std::string_view name) {
    key(function_key);
    type(std::string(name) + "=x");
    key("ENTER");
    key(function_key);
    run_until([&] { return status().find("Press any key.") != std::string::npos; }, 120 * kSecond);
    return status() == "Transfer complete.  Press any key.";
  }

  desk::Desk d;

 private:
  host::SerialBackend backend_;
};

struct Case {
  std::uint8_t speed_code;
  std::size_t size;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (std::uint8_t speed : {std::uint8_t{0xA0}, std::uint8_t{0xE0}})
    for (std::size_t size : {0u, 1u, 127u, 128u, 129u, 100000u}) out.push_back({speed, size});
  return out;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.speed_code == 0xA0 ? "At2400" : "At9600") + "Bytes" +
         std::to_string(info.param.size);
}

class XmodemWithLrzsz : public ::testing::TestWithParam<Case> {};

TEST_P(XmodemWithLrzsz, F2SendsAFileThatRxReceivesWhole) {
  if (!lrzsz_installed()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
  if (kInstrumented)
    GTEST_SKIP() << "against lrzsz's host-time time-outs only at full speed (make test)";
  const Case c = GetParam();
  LrzszDesk k("pipe:rx -X -b got.bin", c.speed_code);
  const std::string data = file_bytes(c.size);
  k.d.write_file("SEND.BIN", data);
  ASSERT_TRUE(k.go_online()) << k.d.screen();
  ASSERT_TRUE(k.transfer("F2", "send.bin")) << k.status();
  k.key("ENTER");
  // rx ends with the transfer, and with it the call.
  k.run_until([&] { return k.status() == "Carrier lost.  Press RETURN to continue."; },
              20 * kSecond);
  const std::string got = k.d.read_file("got.bin");
  ASSERT_EQ(got.size(), rounded_up(c.size));
  EXPECT_EQ(got.substr(0, c.size), data);
}

TEST_P(XmodemWithLrzsz, F3ReceivesAFileThatSxSendsWhole) {
  if (!lrzsz_installed()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
  if (kInstrumented)
    GTEST_SKIP() << "against lrzsz's host-time time-outs only at full speed (make test)";
  const Case c = GetParam();
  // sx waits for the first NAK and for each ACK without its time-outs, which
  // a loaded host would otherwise meet now and then.
  LrzszDesk k("pipe:sx -X -b -O out.bin", c.speed_code);
  const std::string data = file_bytes(c.size);
  std::ofstream(k.d.drive() / "out.bin", std::ios::binary) << data;
  ASSERT_TRUE(k.go_online()) << k.d.screen();
  ASSERT_TRUE(k.transfer("F3", "got.bin")) << k.status();
  const std::string got = k.d.read_file("GOT.BIN");
  ASSERT_EQ(got.size(), rounded_up(c.size));
  EXPECT_EQ(got.substr(0, c.size), data);
  EXPECT_EQ(got.substr(c.size), std::string(got.size() - c.size, '\x1A'));
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, XmodemWithLrzsz, ::testing::ValuesIn(cases()), case_name);

struct RelayCase {
  const char* name;
  const char* relay;  // what the line does to block 2 of sx's
};

class XmodemThroughABadLine : public ::testing::TestWithParam<RelayCase> {};

// sx's block 2 comes twice, or only after 8 s (by then KTMODEM has asked for
// it again, and the copy sx sent on that NAK follows). Whatever the end, the
// file is never announced complete unless it is whole, and a transfer that
// is not complete says it failed.
TEST_P(XmodemThroughABadLine, TheFileIsWholeOrTheTransferSaysItFailed) {
  if (!lrzsz_installed()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
  if (kInstrumented)
    GTEST_SKIP() << "against lrzsz's host-time time-outs only at full speed (make test)";
  LrzszDesk k(std::string("pipe:") + XMODEM_RELAY + " " + GetParam().relay + " 'sx -X -b out.bin'",
              0xE0);
  const std::string data = file_bytes(300);
  std::ofstream(k.d.drive() / "out.bin", std::ios::binary) << data;
  ASSERT_TRUE(k.go_online()) << k.d.screen();
  k.key("F3");
  k.type("got.bin=x");
  k.key("ENTER");
  k.key("F3");
  ASSERT_TRUE(k.run_until(
      [&] {
        const std::string s = k.status();
        return s.find("Press any key.") != std::string::npos ||
               s.find("Carrier lost") != std::string::npos;
      },
      120 * kSecond))
      << k.status();
  const std::string status = k.status();
  const std::string got = k.d.read_file("GOT.BIN");
  const std::string whole = data + std::string(rounded_up(300) - 300, '\x1A');
  if (status != "Transfer complete.  Press any key.") {
    EXPECT_TRUE(status.find("aborting") != std::string::npos ||
                status.find("Carrier lost") != std::string::npos)
        << status;
  }
  // Every block sx counted as delivered is in the file.
  EXPECT_EQ(got.size(), whole.size()) << status;
  EXPECT_TRUE(got == whole) << status;
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, XmodemThroughABadLine,
                         ::testing::Values(RelayCase{"BlockTwoTwice", "duplicate 2"},
                                           RelayCase{"BlockTwoAfterEightSeconds", "stall 2 8"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ESC in the middle of a transfer stops the remote too: sx, which would
// otherwise resend its block into the terminal for a minute, ends at once
// on CAN CAN, and with it the call.
TEST(XmodemWithLrzsz, EscStopsSxWithCanCan) {
  if (!lrzsz_installed()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
  if (kInstrumented)
    GTEST_SKIP() << "against lrzsz's host-time time-outs only at full speed (make test)";
  LrzszDesk k("pipe:sx -X -b out.bin", 0xE0);
  std::ofstream(k.d.drive() / "out.bin", std::ios::binary) << file_bytes(100000);
  ASSERT_TRUE(k.go_online()) << k.d.screen();
  k.key("F3");
  k.type("got.bin=x");
  k.key("ENTER");
  k.key("F3");
  ASSERT_TRUE(k.run_until([&] { return k.status() == "Reading Sector 6"; }, 30 * kSecond))
      << k.status();
  k.key("ESC");
  ASSERT_TRUE(k.run_until([&] { return k.status() == "Aborting.  Press any key."; }, 10 * kSecond))
      << k.status();
  k.key("ENTER");
  EXPECT_TRUE(k.run_until([&] { return k.status() == "Carrier lost.  Press RETURN to continue."; },
                          5 * kSecond))
      << k.status();
}

// A received file leaves its bytes in the transfer buffer; a 20-byte file sent
// next reaches rx padded with 1Ah only.
TEST(XmodemWithLrzsz, AShortFileSentAfterAReceivedOneArrivesPaddedWithCtrlZ) {
  if (!lrzsz_installed()) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
  if (kInstrumented)
    GTEST_SKIP() << "against lrzsz's host-time time-outs only at full speed (make test)";
  // Two calls, each to one program, as in the tests above: sx, then rx.
  LrzszDesk k("pipe:sx -X -b out.bin", 0xE0, "pipe:rx -X -b got.bin");
  std::ofstream(k.d.drive() / "out.bin", std::ios::binary) << file_bytes(1000);
  const std::string data = file_bytes(20).replace(0, 5, "short");
  k.d.write_file("SHORT.TXT", data);
  ASSERT_TRUE(k.go_online()) << k.d.screen();
  ASSERT_TRUE(k.transfer("F3", "first.bin")) << k.status();
  k.key("ENTER");
  // sx has ended, and with it the call.
  ASSERT_TRUE(k.run_until([&] { return k.status() == "Carrier lost.  Press RETURN to continue."; },
                          20 * kSecond))
      << k.status();
  k.key("ENTER");
  k.key("F4");
  ASSERT_TRUE(k.run_until([&] { return k.title() == "ON-LINE"; })) << k.d.screen();
  ASSERT_TRUE(k.transfer("F2", "short.txt")) << k.status();
  k.key("ENTER");
  k.run_until([&] { return k.status() == "Carrier lost.  Press RETURN to continue."; },
              20 * kSecond);
  EXPECT_EQ(k.d.read_file("got.bin"), data + std::string(108, '\x1A'));
}

// A text file typed into `cat > file` on a terminal: the file gets exactly its
// bytes, and the CTRL-D typed after it ends cat at the start of a line.
TEST(TextTransferWithAShell, CatReceivesTheFileByteForByteAndEndsOnCtrlD) {
  LrzszDesk k("exec:stty -echo; cat > got.txt", 0xE0);
  const std::string data = "first line\nsecond line, the last\n";
  k.d.write_file("SEND.TXT", data);
  ASSERT_TRUE(k.go_online()) << k.d.screen();
  k.key("F2");
  k.type("send.txt");
  k.key("ENTER");
  ASSERT_TRUE(k.run_until([&] { return k.data().online.transfer_state == 0; }, 20 * kSecond));
  k.key("CTRL-D");
  // cat ends, and with the shell the call.
  EXPECT_TRUE(k.run_until([&] { return k.status() == "Carrier lost.  Press RETURN to continue."; },
                          20 * kSecond))
      << k.status();
  EXPECT_EQ(k.d.read_file("got.txt"), data);
}

}  // namespace
