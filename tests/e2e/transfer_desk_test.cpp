// The desk's file transfers against the field's programs as a user meets
// them: KTMODEM on line through the Hayes modem, whose phone book reaches a
// real peer (lrzsz or gkermit) on pipes; CTRL-] s or CTRL-] r's dialogue picks
// the protocol and the names, and the desk runs its own program on the line.
// The machine runs in virtual time; the peers are real processes.
#include "host/transfers/transfer_desk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "host/serial/serial_backend.h"
#include "host/terminal/key_names.h"
#include "ktmodem/ktmodem_data.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/serial/serial_port.h"
#include "pc/devices/keyboard_port.h"
#include "serial_test_guest.h"
#include "tests/support/desk.h"

namespace transfers_test {
namespace {

namespace fs = std::filesystem;
using host::transfers::Direction;
using host::transfers::Protocol;
using pc::kMillisecond;
using pc::kSecond;
using pc::Nanos;

bool tools_installed() {
  for (const char* tool : {"/usr/bin/sz", "/usr/bin/rz", "/usr/bin/sb", "/usr/bin/rb",
                           "/usr/bin/sx", "/usr/bin/rx", "/usr/bin/gkermit"})
    if (access(tool, X_OK) != 0) return false;
  return true;
}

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

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

host::KeyWord word(std::string_view name) { return host::key_word_from_name(name).value(); }

// The far end's program starts once the test has started its own side, so
// that what it sends first meets the desk's program and not KTMODEM.
std::string gated(const std::string& command) {
  return "pipe:cd far && while [ ! -e go ]; do sleep 0.01; done; exec " + command;
}

class TransferRig {
 public:
  explicit TransferRig(const std::string& peer, std::uint8_t speed_code = 0xE0) {
    fs::create_directory(d.drive() / "far");
    std::ofstream(d.drive() / "phonebook.txt") << "77  " << peer << "\n";
    std::string error;
    backend_ = host::make_serial_backend("modem", d.drive(), &error);
    EXPECT_TRUE(backend_.line) << error;
    line_ = std::make_unique<host::transfers::TransferLine>(backend_.line.get());
    d.machine().attach_serial(1, line_.get());
    host::transfers::TransferLine* line = line_.get();
    desk_ = std::make_unique<host::transfers::TransferDesk>(
        d.drive(), host::transfers::TransferCommands{},
        std::vector<host::transfers::TransferPort>{
            {1, line, [line](Nanos now) { return line->status(now).dcd; }}});
    d.type("ktmodem\r");
    d.type("cls\r");
    pc::Machine& m = d.machine();
    const std::uint16_t ds = m.memory().read16(pc::FarPtr{m.vector(0x16).segment, 0});
    modem::KtModemData& k = m.memory().object_at<modem::KtModemData>(pc::FarPtr{ds, 0});
    k.settings.block.dial.entry_number[1].assign("77");
    k.settings.block.entry_baud[1] = speed_code;
    k.settings.block.entry_parity[1] = 0x03;
    k.settings.block.entry_screen[1] = 0;
    // KTMODEM's XON on going on line would wait in the pipe for the far end's
    // program: lrzsz's rx on pipes cannot find its way past a stray byte.
    modem::set_xon_xoff(modem::serial_context(m, ds), false);
  }

  host::transfers::TransferDesk& desk() { return *desk_; }
  host::transfers::TransferLine& line() { return *line_; }

  bool run_until(const std::function<bool()>& done, Nanos limit = 60 * kSecond) {
    return serial_test::run_against_host(
        d.machine(), backend_,
        [&] {
          desk_->poll(d.machine().now());
          return done();
        },
        limit);
  }
  void wait(Nanos t) {
    const Nanos until = d.machine().now() + t;
    run_until([&] { return d.machine().now() >= until; });
  }
  void pc_key(std::string_view name) {
    d.machine().keyboard().press(host::key_word_from_name(name).value());
    wait(100 * kMillisecond);
  }
  std::string title() {
    std::string s;
    for (int c = 2; c < 9; ++c) s.push_back(static_cast<char>(d.cell(1, c).character));
    return s;
  }
  bool go_online() {
    pc_key("ALT-M");
    pc_key("F3");
    return run_until([&] { return title() == "ON-LINE"; });
  }
  void key(std::string_view name) { desk_->key(word(name), d.machine().now()); }
  void text(std::string_view t) {
    for (char c : t)
      desk_->key(host::key_word_from_char(static_cast<std::uint8_t>(c)), d.machine().now());
  }
  // The dialogue: the protocol (the session's first opening has ZMODEM),
  // the names, ENTER; then the far end's program is let go.
  void start(Direction direction, Protocol protocol, const std::string& names) {
    desk_->open(direction, d.machine().now());
    key(direction == Direction::send ? "UP" : "DOWN");
    for (int i = 0; i < static_cast<int>(protocol); ++i) key("RIGHT");
    if (!names.empty()) {
      key("DOWN");
      text(names);
    }
    key("ENTER");
    std::ofstream(d.drive() / "far" / "go") << "";
  }
  // Runs the transfer to its result line.
  std::string finish(Nanos limit = 120 * kSecond) {
    run_until(
        [&] {
          return !desk_->takes_keys() ||
                 desk_->status_text(0).value_or("").find("(a key") != std::string::npos;
        },
        limit);
    return desk_->status_text(d.machine().now()).value_or("(no result)");
  }

  desk::Desk d;

 private:
  host::SerialBackend backend_;
  std::unique_ptr<host::transfers::TransferLine> line_;
  std::unique_ptr<host::transfers::TransferDesk> desk_;
};

struct Peer {
  Protocol protocol;
  const char* name;
  const char* receiver;  // the far end's receiving program, run in far/
  const char* sender;    // the far end's program sending far/data.bin
  bool padded;           // XMODEM: the file grows to whole blocks of SUBs
};

constexpr Peer kPeers[] = {
    {Protocol::zmodem, "Zmodem", "rz -b -y", "sz -b data.bin", false},
    {Protocol::ymodem, "Ymodem", "rb -b -y", "sb -b data.bin", false},
    {Protocol::xmodem_1k, "Xmodem1k", "rx -b -c -y data.bin", "sx -b -k data.bin", true},
    {Protocol::kermit, "Kermit", "gkermit -X -i -q -w -r", "gkermit -X -i -q -s data.bin", false},
};

struct Case {
  const Peer* peer;
  std::size_t size;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Peer& p : kPeers)
    for (std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 1024u * 1024u}) out.push_back({&p, size});
  return out;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.peer->name) + "Bytes" + std::to_string(info.param.size);
}

void expect_same(const std::string& got, const std::string& sent, bool padded) {
  if (!padded) {
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent) << "the bytes differ";
    return;
  }
  ASSERT_GE(got.size(), sent.size());
  ASSERT_EQ(got.size() % 128, 0u);
  EXPECT_TRUE(got.substr(0, sent.size()) == sent) << "the bytes differ";
  EXPECT_EQ(got.substr(sent.size()), std::string(got.size() - sent.size(), '\x1A'));
}

class TransferWithPeer : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!tools_installed())
      GTEST_SKIP() << "lrzsz and gkermit are needed (scripts/install-deps.sh)";
    if (kInstrumented)
      GTEST_SKIP() << "against the peers' host-time time-outs only at full speed (make test)";
  }
};

TEST_P(TransferWithPeer, ASendArrivesWhole) {
  const Case c = GetParam();
  TransferRig rig(gated(c.peer->receiver));
  const std::string data = file_bytes(c.size);
  rig.d.write_file("data.bin", data);
  ASSERT_TRUE(rig.go_online()) << rig.d.screen();
  rig.start(Direction::send, c.peer->protocol, "data.bin");
  const std::string result = rig.finish();
  EXPECT_NE(result.find("COM1 complete"), std::string::npos) << result;
  // The far end's program has closed its file once it has ended, and with it the call.
  rig.run_until([&] { return !rig.line().status(rig.d.machine().now()).dcd; }, 20 * kSecond);
  expect_same(read_file(rig.d.drive() / "far" / "data.bin"), data, c.peer->padded);
}

TEST_P(TransferWithPeer, AReceiveArrivesWholeInTheDriveFolder) {
  const Case c = GetParam();
  TransferRig rig(gated(c.peer->sender));
  const std::string data = file_bytes(c.size);
  std::ofstream(rig.d.drive() / "far" / "data.bin", std::ios::binary) << data;
  ASSERT_TRUE(rig.go_online()) << rig.d.screen();
  rig.start(Direction::receive, c.peer->protocol, c.peer->padded ? "got.bin" : "");
  const std::string result = rig.finish();
  EXPECT_NE(result.find("COM1 complete"), std::string::npos) << result;
  expect_same(read_file(rig.d.drive() / (c.peer->padded ? "got.bin" : "data.bin")), data,
              c.peer->padded);
}

INSTANTIATE_TEST_SUITE_P(Peers, TransferWithPeer, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace transfers_test
