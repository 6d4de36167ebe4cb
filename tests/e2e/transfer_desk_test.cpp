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

#include "host/serial/line_tap.h"
#include "host/serial/process_far_end.h"
#include "host/serial/pty_line.h"
#include "host/serial/serial_backend.h"
#include "host/user_terminal/key_names.h"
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

// How the far end's program is plugged in: through the modem's phone book to
// a program on pipes or on a pty of its own, or on COM1's pseudo-terminal as
// on a serial line.
enum class Far { pipe, exec, pty };

// The far end's program starts once the test has started its own side, so
// that what it sends first meets the desk's program and not KTMODEM.
constexpr const char* kGate = "cd far && while [ ! -e go ]; do sleep 0.01; done; exec ";

// On exec's pty, where the desk's program starts before the far end's, the
// terminal is made raw first and the program's messages kept off it: a cooked
// terminal would echo what the desk's receiver sends before the sender runs,
// and sx's "Give your local XMODEM receive command now" would reach the
// receiver, which takes both for block headers. A user starting the far end
// first, as sx asks, meets neither.
std::string gated(const std::string& command, Far far = Far::pipe) {
  if (far == Far::exec)
    return "exec:stty raw -echo; " + std::string(kGate) + command + " 2>/dev/null";
  return "pipe:" + std::string(kGate) + command;
}

// A far end on COM1's pseudo-terminal: `command` run in far/ on its slave
// once the test has started its own side.
struct OnPty {
  std::string command;
};

class TransferRig {
 public:
  explicit TransferRig(const std::string& peer) {
    fs::create_directory(d.drive() / "far");
    std::ofstream(d.drive() / "phonebook.txt") << "77  " << peer << "\n";
    std::string error;
    backend_ = host::make_serial_backend("modem", d.drive(), &error);
    EXPECT_TRUE(backend_.line) << error;
    set_up();
  }
  explicit TransferRig(const OnPty& far) {
    fs::create_directory(d.drive() / "far");
    std::string error;
    backend_ = host::make_serial_backend("pty", d.drive(), &error);
    EXPECT_TRUE(backend_.line) << error;
    const std::string slave = static_cast<host::PtyLine*>(backend_.line.get())->slave_name();
    pty_peer_ = host::ProcessFarEnd::start(kGate + far.command + " <" + slave + " >" + slave,
                                           host::ProcessFarEnd::Wiring::pipes, d.drive(), &error);
    EXPECT_TRUE(pty_peer_) << error;
    set_up();
  }
  ~TransferRig() { pty_peer_.reset(); }

 private:
  void set_up() {
    line_ = std::make_unique<host::transfers::TransferLine>(backend_.line.get());
    // What the PC's UART receives, byte for byte.
    tap_ = std::make_unique<host::LineTap>(line_.get());
    tap_->on_byte = [this](host::LineDirection dir, std::uint8_t b, Nanos) {
      if (dir == host::LineDirection::in) pc_received.push_back(static_cast<char>(b));
    };
    d.machine().attach_serial(1, tap_.get());
    host::transfers::TransferLine* line = line_.get();
    desk_ = std::make_unique<host::transfers::TransferDesk>(
        d.drive(), host::transfers::TransferCommands{},
        std::vector<host::transfers::TransferPort>{
            {1, line, [line](Nanos now) { return line->status(now).dcd; }}});
    // The loop waits on the desk's program as well as on the far end, as dwpc's does.
    waits_.wait_fds = [this] {
      std::vector<int> fds = backend_.wait_fds();
      for (int fd : desk_->wait_fds()) fds.push_back(fd);
      return fds;
    };
    waits_.readable = [this](int fd) {
      backend_.readable(fd);
      desk_->readable(fd);
    };
    d.type("ktmodem\r");
    d.type("cls\r");
    modem::KtModemData& k = d.resident_data<modem::KtModemData>();
    k.settings.block.dial.entry_number[1].assign("77");
    k.settings.block.entry_baud[1] = 0xE0;
    k.settings.block.entry_parity[1] = 0x03;
    k.settings.block.entry_screen[1] = 0;
    // KTMODEM's XON on going on line would wait in the pipe for the far end's
    // program: lrzsz's rx on pipes cannot find its way past a stray byte.
    modem::set_xon_xoff(modem::serial_context(d.machine(), d.resident_segment()), false);
  }

 public:
  host::transfers::TransferDesk& desk() { return *desk_; }
  host::transfers::TransferLine& line() { return *line_; }

  bool run_until(const std::function<bool()>& done, Nanos limit = 60 * kSecond) {
    return serial_test::run_against_host(
        d.machine(), waits_,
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
  // The PC's UART to 115200 baud (divisor 1), as a program could set it: the
  // transfer runs at the line's speed.
  void fast_line() {
    pc::Machine& m = d.machine();
    const std::uint16_t base = 0x3F8;
    const std::uint8_t lcr = m.in(base + pc::Uart8250::lcr);
    m.out(base + pc::Uart8250::lcr, lcr | pc::Uart8250::lcr_dlab);
    m.out(base + pc::Uart8250::dll, 1);
    m.out(base + pc::Uart8250::dlm, 0);
    m.out(base + pc::Uart8250::lcr, lcr);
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
                 desk_->status_text(0).value_or("").find("A key goes back") != std::string::npos;
        },
        limit);
    return desk_->status_text(d.machine().now()).value_or("(no result)");
  }

  desk::Desk d;
  std::string pc_received;

 private:
  host::SerialBackend backend_;
  std::unique_ptr<host::ProcessFarEnd> pty_peer_;
  host::SerialBackend waits_;
  std::unique_ptr<host::transfers::TransferLine> line_;
  std::unique_ptr<host::LineTap> tap_;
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
    {Protocol::ymodem, "Ymodem", "rb -b -y", "sb -b -k data.bin", false},
    {Protocol::xmodem_1k, "Xmodem1k", "rx -b -c -y data.bin", "sx -b -k data.bin", true},
    {Protocol::kermit, "Kermit", "gkermit -X -i -q -w -r", "gkermit -X -i -q -s data.bin", false},
};

// Files larger than this move at 115200 baud, to keep the test short; the
// 9600-baud megabyte is bench_transfers' (zmodem_receive_lrzsz_ratio).
constexpr std::size_t kSlowLineBytes = 64 * 1024;

// A small file's transfer has its result well within this; a far end whose
// last reply its pty discarded as it ended (sz's "OO", rb's last ACK) would
// leave the desk's program waiting out lrzsz's time-outs past it.
Nanos result_limit(std::size_t size) {
  return size > kSlowLineBytes ? 120 * kSecond : 25 * kSecond;
}

struct FarKind {
  Far far;
  const char* name;
  std::vector<std::size_t> sizes;
};

// The megabyte runs on pipe: only: on a pseudo-terminal at 115200 its real
// peers lost it now and then while the whole suite ran on every core.
const FarKind kFarKinds[] = {
    {Far::pipe, "Pipe", {0, 1, 1023, 1024, 1025, 1024 * 1024}},
    {Far::exec, "Exec", {0, 1, 1023, 1024, 1025, 200 * 1024}},
    {Far::pty, "Pty", {0, 1, 1023, 1024, 1025, 200 * 1024}},
};

struct Case {
  const Peer* peer;
  const FarKind* far;
  std::size_t size;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const FarKind& f : kFarKinds)
    for (const Peer& p : kPeers)
      for (std::size_t size : f.sizes) out.push_back({&p, &f, size});
  return out;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.far->name) + info.param.peer->name + "Bytes" +
         std::to_string(info.param.size);
}

std::unique_ptr<TransferRig> rig_for(const Case& c, const std::string& command) {
  if (c.far->far == Far::pty) return std::make_unique<TransferRig>(OnPty{command});
  return std::make_unique<TransferRig>(gated(command, c.far->far));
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
  std::unique_ptr<TransferRig> rig_holder = rig_for(c, c.peer->receiver);
  TransferRig& rig = *rig_holder;
  const std::string data = file_bytes(c.size);
  rig.d.write_file("data.bin", data);
  if (c.far->far != Far::pty) {
    ASSERT_TRUE(rig.go_online()) << rig.d.screen();
  }
  if (c.size > kSlowLineBytes) rig.fast_line();
  rig.start(Direction::send, c.peer->protocol, "data.bin");
  const std::string result = rig.finish(result_limit(c.size));
  // An XMODEM or YMODEM receiver's last word is its ACK of the EOT, and on a
  // pseudo-terminal lrzsz throws that away itself as it ends (it flushes its
  // terminal; the drain before returns at once on a pty): when the desk loses
  // that race its sender is left without the ACK and says the transfer did
  // not end well, which is all it can know. The file must be whole either way.
  const bool last_ack_may_be_lost =
      c.far->far != Far::pipe &&
      (c.peer->protocol == Protocol::xmodem_1k || c.peer->protocol == Protocol::ymodem);
  if (!last_ack_may_be_lost)
    EXPECT_NE(result.find("COM1 complete"), std::string::npos) << result;
  else
    EXPECT_NE(result.find("COM1"), std::string::npos) << result;
  // The far end's program has closed its file once it has ended, and with it the call.
  rig.run_until([&] { return !rig.line().status(rig.d.machine().now()).dcd; }, 20 * kSecond);
  expect_same(read_file(rig.d.drive() / "far" / "data.bin"), data, c.peer->padded);
}

TEST_P(TransferWithPeer, AReceiveArrivesWholeInTheDriveFolder) {
  const Case c = GetParam();
  std::unique_ptr<TransferRig> rig_holder = rig_for(c, c.peer->sender);
  TransferRig& rig = *rig_holder;
  const std::string data = file_bytes(c.size);
  std::ofstream(rig.d.drive() / "far" / "data.bin", std::ios::binary) << data;
  if (c.far->far != Far::pty) {
    ASSERT_TRUE(rig.go_online()) << rig.d.screen();
  }
  if (c.size > kSlowLineBytes) rig.fast_line();
  rig.start(Direction::receive, c.peer->protocol, c.peer->padded ? "got.bin" : "");
  const std::string result = rig.finish(result_limit(c.size));
  EXPECT_NE(result.find("COM1 complete"), std::string::npos) << result;
  expect_same(read_file(rig.d.drive() / (c.peer->padded ? "got.bin" : "data.bin")), data,
              c.peer->padded);
}

INSTANTIATE_TEST_SUITE_P(Peers, TransferWithPeer, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace transfers_test

namespace transfers_test {
namespace {

class TransferDeskFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tools_installed())
      GTEST_SKIP() << "lrzsz and gkermit are needed (scripts/install-deps.sh)";
    if (kInstrumented)
      GTEST_SKIP() << "against the peers' host-time time-outs only at full speed (make test)";
  }
  static bool shows(const std::vector<std::string>& lines, std::string_view text) {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(TransferDeskFlow, AZmodemStartFromTheFarEndIsOfferedAndAcceptedAndThePcHasTheLineAfter) {
  // After the file the far end echoes what the PC sends.
  TransferRig rig("pipe:cd far && sz -b data.bin; exec cat");
  const std::string data = file_bytes(5000);
  std::ofstream(rig.d.drive() / "far" / "data.bin", std::ios::binary) << data;
  ASSERT_TRUE(rig.go_online()) << rig.d.screen();
  ASSERT_TRUE(rig.run_until([&] { return rig.desk().takes_keys(); }, 20 * kSecond));
  EXPECT_TRUE(shows(rig.desk().overlay_lines(false, 0), "Receive it into the drive folder? (y/n)"));
  EXPECT_EQ(rig.pc_received.find("B00"), std::string::npos) << "the PC has seen none of the start";
  rig.text("y");
  const std::string result = rig.finish();
  EXPECT_NE(result.find("ZMODEM receive on COM1 complete: 1 file"), std::string::npos) << result;
  EXPECT_TRUE(read_file(rig.d.drive() / "data.bin") == data);
  rig.text(" ");  // the result goes
  EXPECT_FALSE(rig.desk().takes_keys());
  for (char c : std::string("echo-me")) {
    rig.d.machine().keyboard().press(host::key_word_from_char(static_cast<std::uint8_t>(c)));
    rig.wait(40 * kMillisecond);
  }
  EXPECT_TRUE(rig.run_until([&] { return rig.d.screen().find("echo-me") != std::string::npos; },
                            10 * kSecond))
      << rig.d.screen();
}

TEST_F(TransferDeskFlow, ADeclinedZmodemStartReachesThePcUnchanged) {
  TransferRig rig("pipe:cd far && exec sz -b data.bin");
  std::ofstream(rig.d.drive() / "far" / "data.bin") << "never asked for";
  ASSERT_TRUE(rig.go_online()) << rig.d.screen();
  ASSERT_TRUE(rig.run_until([&] { return rig.desk().takes_keys(); }, 20 * kSecond));
  EXPECT_EQ(rig.pc_received.find('*'), std::string::npos) << "held while the user is asked";
  rig.text("n");
  EXPECT_FALSE(rig.desk().takes_keys());
  const std::string zrqinit =
      "rz\r**\x18"
      "B00000000000000\r\x8a";
  EXPECT_TRUE(rig.run_until([&] { return rig.pc_received.find(zrqinit) != std::string::npos; },
                            5 * kSecond))
      << rig.pc_received;
  const std::size_t at = rig.pc_received.find(zrqinit);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(rig.pc_received.substr(0, at).find_first_of("*\x18"), std::string::npos)
      << "nothing of it before: " << rig.pc_received.substr(0, at);
  // sz asks again; the question does not come back for its repeats.
  rig.wait(15 * kSecond);
  EXPECT_FALSE(rig.desk().takes_keys());
  EXPECT_FALSE(fs::exists(rig.d.drive() / "data.bin"));
}

TEST_F(TransferDeskFlow, ACancelledReceiveEndsTheProgramAndKeepsThePartialFile) {
  TransferRig rig(gated("sz -b data.bin"));
  std::ofstream(rig.d.drive() / "far" / "data.bin", std::ios::binary) << file_bytes(200000);
  ASSERT_TRUE(rig.go_online()) << rig.d.screen();
  rig.start(Direction::receive, Protocol::zmodem, "");
  ASSERT_TRUE(rig.run_until(
      [&] {
        return fs::exists(rig.d.drive() / "data.bin") &&
               fs::file_size(rig.d.drive() / "data.bin") > 2000;
      },
      60 * kSecond));
  EXPECT_NE(
      rig.desk().status_text(rig.d.machine().now()).value_or("").find("ZMODEM receive  data.bin"),
      std::string::npos)
      << rig.desk().status_text(rig.d.machine().now()).value_or("");
  rig.key("ESC");
  EXPECT_NE(rig.desk().status_text(rig.d.machine().now()).value_or("").find("ESC again cancels"),
            std::string::npos);
  rig.key("ESC");
  const std::string result = rig.desk().status_text(rig.d.machine().now()).value_or("");
  EXPECT_NE(result.find("cancelled; the unfinished file is kept as data.bin.part"),
            std::string::npos)
      << result;
  EXPECT_FALSE(fs::exists(rig.d.drive() / "data.bin"));
  EXPECT_GT(fs::file_size(rig.d.drive() / "data.bin.part"), 0u);
  // The far end's sz hears the CANs and ends, and with it the call: the PC sees that.
  EXPECT_TRUE(
      rig.run_until([&] { return !rig.line().status(rig.d.machine().now()).dcd; }, 30 * kSecond));
}

// A far end on the pty whose last reply is lost as it ends, as a pty's kernel
// discards what a program wrote just before it flushed its terminal: the
// desk's program learns that the far end has gone once it has had every byte,
// and ends at once, the file whole, rather than waiting out its time-outs.
struct LastReplyLost {
  const char* name;
  Direction direction;
  Protocol protocol;
  const char* far;  // run in far/ through the relay that loses its last words
  const char* result;
};

class AFarEndWhoseLastReplyIsLost : public TransferDeskFlow,
                                    public ::testing::WithParamInterface<LastReplyLost> {};

TEST_P(AFarEndWhoseLastReplyIsLost, EndsTheTransferWhenItHangsUp) {
  const LastReplyLost c = GetParam();
  TransferRig rig(OnPty{std::string(XMODEM_RELAY) + " lose-last '" + c.far + "'"});
  const std::string data = file_bytes(1500);
  const fs::path sent = c.direction == Direction::send ? rig.d.drive() / "data.bin"
                                                       : rig.d.drive() / "far" / "data.bin";
  std::ofstream(sent, std::ios::binary) << data;
  rig.start(c.direction, c.protocol, c.direction == Direction::send ? "data.bin" : "");
  const std::string result = rig.finish(result_limit(data.size()));
  EXPECT_NE(result.find(c.result), std::string::npos) << result;
  const fs::path got = c.direction == Direction::send ? rig.d.drive() / "far" / "data.bin"
                                                      : rig.d.drive() / "data.bin";
  EXPECT_TRUE(read_file(got) == data);
}

INSTANTIATE_TEST_SUITE_P(
    Lost, AFarEndWhoseLastReplyIsLost,
    ::testing::Values(LastReplyLost{"ZmodemReceiveWithoutOO", Direction::receive, Protocol::zmodem,
                                    "sz -b data.bin", "COM1 complete: 1 file"},
                      LastReplyLost{"ZmodemSend", Direction::send, Protocol::zmodem, "rz -b -y",
                                    "COM1 complete: 1 file"},
                      LastReplyLost{"YmodemSendWithoutTheLastAck", Direction::send,
                                    Protocol::ymodem, "rb -b -y", "COM1 complete: 1 file"},
                      // gkermit takes end of file for a pause: it is ended, unconfirmed.
                      LastReplyLost{"KermitSendWithoutTheLastAck", Direction::send,
                                    Protocol::kermit, "gkermit -X -i -q -w -r",
                                    "COM1 failed: the far end hung up before the end"}),
    [](const ::testing::TestParamInfo<LastReplyLost>& p) { return std::string(p.param.name); });

struct Offer {
  const char* name;
  Protocol protocol;
  const char* sender;   // run in far/, drive/x being the file
  const char* outside;  // where a careless receiver would write, from the drive folder
};

class SenderOffersAPathOutside : public TransferDeskFlow,
                                 public ::testing::WithParamInterface<Offer> {};

TEST_P(SenderOffersAPathOutside, NothingIsWrittenOutsideTheDriveFolder) {
  const Offer o = GetParam();
  TransferRig rig(gated(o.sender));
  std::ofstream(rig.d.drive() / "x") << "the sender's file";
  const fs::path outside = fs::weakly_canonical(rig.d.drive() / o.outside);
  fs::remove(outside);
  ASSERT_TRUE(rig.go_online()) << rig.d.screen();
  rig.start(Direction::receive, o.protocol, "");
  const std::string result = rig.finish();
  EXPECT_EQ(result.find("COM1 complete: 1 file"), std::string::npos) << result;
  EXPECT_FALSE(fs::exists(outside)) << outside;
  fs::remove(outside);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, SenderOffersAPathOutside,
    ::testing::Values(Offer{"ZmodemUp", Protocol::zmodem, "sz -b -f ../x", "../x"},
                      Offer{"YmodemUp", Protocol::ymodem, "sb -b -f ../x", "../x"},
                      Offer{"KermitUp", Protocol::kermit,
                            "gkermit -X -i -q -s ../x -a ../dwpc-kermit-up", "../dwpc-kermit-up"},
                      Offer{"KermitAbsolute", Protocol::kermit,
                            "gkermit -X -i -q -P -s ../x -a /tmp/dwpc-kermit-absolute",
                            "/tmp/dwpc-kermit-absolute"}),
    [](const ::testing::TestParamInfo<Offer>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace transfers_test
