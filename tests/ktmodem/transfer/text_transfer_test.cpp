// The file name field after F2 and F3 and its options, and the text
// transfers: a file sent as typed (nothing after its end), and everything received
// captured into a file, up to F3 again or a lost carrier.
#include <gtest/gtest.h>

#include "tests/ktmodem/transfer/transfer_desk.h"

namespace {

using namespace transfertest;

// Listens only; the test gives it bytes to send.
class QuietPeer : public PeerLine {
 protected:
  // PeerLine records the byte in from_pc before calling this, so an empty body loses nothing.
  void byte_from_pc(std::uint8_t, Nanos) override {}
};

std::string sent_since(const PeerLine& line, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < line.from_pc.size(); ++i)
    s.push_back(static_cast<char>(line.from_pc[i].byte));
  return s;
}

struct FieldCase {
  const char* key;
  const char* field;
  // The transfer_state after Enter: 0 idle, 1 capturing text, 2 sending text, 3 XMODEM send armed,
  // 4 XMODEM receive armed.
  int state;
  // Whether the d option was taken; it is read from the send or the receive flag depending on the
  // key.
  int show;
  int beeps;
  const char* status;
};

class FileNameField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FileNameField, ArmsXmodemStartsATextTransferOrCancels) {
  const FieldCase& c = GetParam();
  // Declared before the desk, which keeps a reference to it, so that it is destroyed after the
  // desk.
  QuietPeer peer;
  TransferDesk t(peer);
  // At 9600 baud and ten bits a byte this takes about 20 seconds, so the send is still in state 2
  // when it is checked.
  const std::string text(20000, 't');  // long enough to be still sending
  t.k.d.write_file("REPORT.TXT", text);
  t.k.key(c.key);
  EXPECT_EQ(t.status(), std::string(c.key) == "F2" ? "File to send:" : "File to recv:");
  EXPECT_EQ(t.k.d.cursor(), (std::pair<int, int>{10, 20}));
  // Only the difference counts, since the speaker may have sounded before.
  const std::uint64_t before = t.beeps();
  t.k.type(c.field);
  t.k.key("ENTER", 300 * kMillisecond);  // a beep lasts an eighth of a second
  EXPECT_EQ(t.k.online().transfer_state, c.state);
  EXPECT_EQ(t.beeps() - before, static_cast<std::uint64_t>(c.beeps));
  EXPECT_EQ(t.status(), c.status);
  const auto& x = t.k.data().transfer;
  EXPECT_EQ(std::string(c.key) == "F2" ? x.send_show : x.receive_show, c.show);
  EXPECT_EQ(t.k.d.cursor(), (std::pair<int, int>{3, 1}));  // back at the terminal cursor
  // Starting a capture empties an existing file at once. Every other outcome, armed receive
  // included, must leave its contents alone.
  EXPECT_TRUE(same_bytes(t.k.d.read_file("REPORT.TXT"), c.state == 1 ? "" : text));
}

constexpr const char* kGoOn = "F1 for Help.  F8 to PAUSE.   F9 to EXIT.";

INSTANTIATE_TEST_SUITE_P(
    Transfer, FileNameField,
    ::testing::Values(
        FieldCase{"F2", "report.txt=x", 3, 0, 0, "Press F2 again to begin XMODEM send."},
        FieldCase{"F2", "report.txt=xd", 3, 1, 0, "Press F2 again to begin XMODEM send."},
        FieldCase{"F2", "report.txt=Dx", 3, 1, 0, "Press F2 again to begin XMODEM send."},
        FieldCase{"F2", "report.txt=q", 0, 0, 1, kGoOn},
        FieldCase{"F2", "report.txt=xq", 0, 0, 1, kGoOn},
        FieldCase{"F2", "report.txt", 2, 0, 0, kGoOn},
        FieldCase{"F2", "missing.txt", 0, 0, 1, kGoOn},
        FieldCase{"F2", "..\\secret", 0, 0, 1, kGoOn},
        FieldCase{"F3", "report.txt=X", 4, 0, 0, "Press F3 again to begin XMODEM receive."},
        FieldCase{"F3", "report.txt", 1, 0, 0, kGoOn},
        FieldCase{"F3", "a:b:c", 0, 0, 1, "Cannot create the file.  Press any key."}));

TEST(FileNameField, BackspaceStepsBackAndPast39CharactersKeysOnlyBeep) {
  QuietPeer peer;
  TransferDesk t(peer);
  t.k.key("F3");
  t.k.type("abx");
  t.k.key("BACKSPACE");
  t.k.type("c.txt");
  t.k.key("ENTER");
  EXPECT_TRUE(t.k.d.file_exists("ABC.TXT"));
  EXPECT_EQ(t.k.online().transfer_state, 1);
  t.k.key("F3");  // ends the capture

  t.k.key("F3");
  // Fills the field to its limit, so the next two keys must be refused.
  t.k.type(std::string(39, 'n'));
  const std::uint64_t before = t.beeps();
  // Each key gets half a second, longer than a beep, so that the two beeps start as separate tones
  // and are counted as two.
  t.k.key("N", 500 * kMillisecond);
  t.k.key("N", 500 * kMillisecond);
  EXPECT_EQ(t.beeps() - before, 2u);
  // One column more than the limit is read, to show that the refused keys were not displayed.
  EXPECT_EQ(t.k.text(10, 20, 40), std::string(39, 'n') + " ");
  t.k.key("ENTER");
  const auto& field = t.k.data().transfer.file_name_field;
  // The field is read up to its first zero byte, so this also checks that a terminator follows the
  // 39th character.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data())), std::string(39, 'n'));
}

// Esc gives up the prompt as an empty name does: nothing is opened or made,
// and the next F2 or F3 prompts afresh.
TEST(FileNameField, EscCancelsThePromptAsAnEmptyNameDoes) {
  for (const char* key : {"F2", "F3"}) {
    QuietPeer peer;
    TransferDesk t(peer);
    t.k.d.write_file("REPORT.TXT", "keep me");
    t.k.key(key);
    t.k.type("report.txt");
    const std::uint64_t before = t.beeps();
    t.k.key("ESC", 300 * kMillisecond);
    EXPECT_TRUE(t.idle()) << key;
    EXPECT_EQ(t.beeps() - before, 1u) << key;
    EXPECT_EQ(t.status(), kGoOn) << key;
    EXPECT_EQ(t.k.d.cursor(), (std::pair<int, int>{3, 1})) << key;
    EXPECT_EQ(t.k.d.read_file("REPORT.TXT"), "keep me") << key;
    EXPECT_EQ(t.k.data().transfer.file_name_field[0], 0) << key;
    t.k.key(key);
    EXPECT_EQ(t.status(), std::string(key) == "F2" ? "File to send:" : "File to recv:") << key;
  }
}

TEST(TextTransfer, SendingGoesByteForByteAndNothingFollowsTheLastByte) {
  for (std::size_t size : {0u, 1u, 700u}) {
    QuietPeer peer;
    TransferDesk t(peer);
    const std::string data = test_bytes(size);
    t.k.d.write_file("SEND.TXT", data);
    const std::size_t from = peer.from_pc.size();
    t.command("F2", "send.txt");
    ASSERT_TRUE(t.run_until([&] { return t.idle(); }, 30 * kSecond)) << size;
    t.run(200 * kMillisecond);
    // The receive handshake's XON goes out when the ring is first found empty.
    std::string sent = sent_since(peer, from), want = data;
    std::erase(sent, '\x11');
    std::erase(want, '\x11');
    EXPECT_TRUE(same_bytes(sent, want)) << size;
  }
}

TEST(TextTransfer, F2AgainStopsASendAndF3StopsACaptureWritingWhatIsBuffered) {
  QuietPeer peer;
  TransferDesk t(peer);
  // About five seconds of sending at 9600 baud, so the transfer is still running when the keys are
  // pressed.
  t.k.d.write_file("LONG.TXT", std::string(5000, 'L'));
  t.command("F2", "long.txt");
  t.run(100 * kMillisecond);
  t.k.key("F3");  // a send is running
  EXPECT_EQ(t.k.online().transfer_state, 2);
  t.k.key("F2");
  EXPECT_TRUE(t.idle());
  // The count must not grow during the next second, which shows that stopping leaves nothing
  // queued to be sent.
  const std::size_t sent = peer.from_pc.size();
  t.run(kSecond);
  EXPECT_EQ(peer.from_pc.size(), sent);

  t.command("F3", "cap.txt");
  const std::string data = test_bytes(700);
  peer.reply(t.k.machine().now(), data);
  // 700 bytes need about three quarters of a second, so all of them have arrived before F3 closes
  // the file.
  t.run(2 * kSecond);
  t.k.key("F2");  // a capture is running
  EXPECT_EQ(t.k.online().transfer_state, 1);
  t.k.key("F3");
  EXPECT_TRUE(t.idle());
  EXPECT_TRUE(same_bytes(t.k.d.read_file("CAP.TXT"), data));
}

TEST(TextTransfer, ACaptureKeepsEveryByteReceivedUpToALostCarrier) {
  QuietPeer peer;
  TransferDesk t(peer, 0xE0, 0x03, Reach::dialing);
  t.command("F3", "cap.txt");
  ASSERT_EQ(t.k.online().transfer_state, 1);
  const std::string data = test_bytes(1300);
  peer.reply(t.k.machine().now(), data);
  ASSERT_TRUE(t.run_until([&] { return peer.pending() == 0; }, 10 * kSecond));
  t.run(100 * kMillisecond);
  peer.dcd = false;
  ASSERT_TRUE(t.run_until([&] { return t.status() == "Carrier lost.  Press RETURN to continue."; },
                          5 * kSecond));
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  EXPECT_TRUE(same_bytes(t.k.d.read_file("CAP.TXT"), data));
}

}  // namespace

namespace {

// The full screen with its menus off gives the terminal the bottom line; the
// prompt borrows it and gives it back.
TEST(FileNameField, WithTheMenusOffTheTerminalsBottomLineComesBack) {
  QuietPeer peer;
  onlinetest::OnlineDesk k(&peer);
  k.block().dial.entry_number[1].assign("5551234");
  k.block().entry_baud[1] = 0xE0;
  k.block().entry_screen[1] = 1;
  k.block().menus_off[1] = 1;
  k.key("ALT-M");
  k.key("F3");
  for (int i = 0; i < 200 && k.data().full_screen == 0; ++i) k.advance(100 * kMillisecond);
  ASSERT_EQ(k.data().full_screen, 1);
  // What the terminal left on the bottom line.
  const std::string words = "bottom words";
  for (std::size_t i = 0; i < words.size(); ++i)
    k.machine().memory().write8(0xB8000 + (24 * 80 + i) * 2, words[i]);
  const std::string bottom = k.full_row(24);
  ASSERT_EQ(bottom, words);
  k.key("F2");
  EXPECT_EQ(k.full_row(24), "File to send:");
  k.type("x.txt=q");
  k.key("ENTER", 300 * kMillisecond);
  EXPECT_EQ(k.full_row(24), bottom);
  EXPECT_EQ(k.online().transfer_state, 0);
}

}  // namespace
