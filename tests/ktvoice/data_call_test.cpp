// KTVOICE over a data call on its port: KTMODEM on line (in its window or
// paused) through the Hayes modem, or a carrier on a scripted line. The port
// is left alone (no reset, no set-up, no DTR or RTS change, nothing dialed),
// the message line says why, and the rest of the screens work.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ktmodem/ktmodem_data.h"
#include "pc/line/hayes_modem.h"
#include "pc/line/scripted_far_end.h"
#include "pc/line/table_phone_book.h"
#include "tests/ktvoice/voice_desk.h"

namespace {

using voicetest::kMillisecond;
using voicetest::kSecond;
using voicetest::Nanos;

constexpr const char* kNumber = "5551234";
const std::string kDataCall = "Line in use by a data call.";

// The Hayes modem with what the UART does to it written down: the bytes it
// sent, and every change of DTR, RTS and the line format.
class WatchedModem : public pc::SerialLine {
 public:
  explicit WatchedModem(pc::HayesModem& modem) : modem_(modem) {}

  void transmit(std::uint8_t byte, Nanos now) override {
    sent.push_back(static_cast<char>(byte));
    modem_.transmit(byte, now);
  }
  std::optional<std::uint8_t> receive(Nanos now) override { return modem_.receive(now); }
  Nanos next_event(Nanos now) override { return modem_.next_event(now); }
  void poll(Nanos now) override { modem_.poll(now); }
  std::size_t backlog() const override { return modem_.backlog(); }
  void set_dtr(bool on, Nanos now) override {
    if (on != dtr) changes.push_back(on ? "DTR on" : "DTR off");
    dtr = on;
    modem_.set_dtr(on, now);
  }
  void set_rts(bool on, Nanos now) override {
    if (on != rts) changes.push_back(on ? "RTS on" : "RTS off");
    rts = on;
    modem_.set_rts(on, now);
  }
  void set_format(const pc::LineFormat& format, Nanos now) override {
    changes.push_back(std::to_string(format.baud) + " baud");
    modem_.set_format(format, now);
  }
  pc::ModemStatusLines status(Nanos now) const override { return modem_.status(now); }

  std::string sent;
  std::vector<std::string> changes;
  bool dtr = false;
  bool rts = false;

 private:
  pc::HayesModem& modem_;
};

// KTMODEM and then KTVOICE resident under the shell, so that ALT-V opens over
// KTMODEM's on-line window; KTMODEM's preset 1 calls a far end at 1200 baud
// that keeps what it hears.
struct DataCallDesk {
  DataCallDesk() {
    book.add(kNumber, [this] {
      auto far_end = std::make_unique<pc::ScriptedFarEnd>(heard);
      far_end->say("$ ");
      return far_end;
    });
    d.machine().attach_serial(1, &line);
    d.type("ktmodem\r");
    pc::Machine& m = d.machine();
    modem_ds = d.resident_segment();
    d.type("ktvoice\r");
    d.type("cls\r");
    modem::KtModemData& k = m.memory().object_at<modem::KtModemData>(pc::FarPtr{modem_ds, 0});
    k.settings.block.dial.entry_number[1].assign(kNumber);
    k.settings.block.entry_baud[1] = 0x80;
    k.settings.block.entry_screen[1] = 0;
  }

  void key(std::string_view name, Nanos time = 200 * kMillisecond) {
    const auto word = host::key_word_from_name(name);
    ASSERT_TRUE(word.has_value()) << name;
    d.machine().keyboard().press(*word);
    d.advance(time);
  }
  void type(std::string_view text) {
    for (char c : text) {
      d.machine().keyboard().press(host::key_word_from_char(static_cast<std::uint8_t>(c)));
      d.advance(40 * kMillisecond);
    }
  }
  // From here on, what the UART does to the line is what KTVOICE did.
  void mark() {
    line.sent.clear();
    line.changes.clear();
  }
  void advance_seconds(int n) { d.advance(n * kSecond); }
  // The screen with KTMODEM's call time (row 10 from column 61) left out.
  std::string screen_but_call_time() {
    std::string out;
    for (int r = 0; r < 25; ++r) out += r == 10 ? d.row(r).substr(0, 61) : d.row(r) + "\n";
    return out;
  }
  // KTVOICE's window at its first place: title and message line.
  std::string voice_title() {
    std::string title = trimmed(13, 2, 12);
    return title.substr(title.find_first_not_of(' ') == std::string::npos
                            ? title.size()
                            : title.find_first_not_of(' '));
  }
  std::string voice_status() { return trimmed(22, 2, 37); }
  std::string trimmed(int r, int column, int n) {
    std::string out;
    for (int c = column; c < column + n; ++c)
      out.push_back(static_cast<char>(d.cell(r, c).character));
    out.erase(out.find_last_not_of(std::string(" \0", 2)) + 1);
    return out;
  }

  std::shared_ptr<pc::ScriptedFarEnd::Record> heard =
      std::make_shared<pc::ScriptedFarEnd::Record>();
  pc::TablePhoneBook book;
  pc::HayesModem modem{book};
  WatchedModem line{modem};
  desk::Desk d;
  std::uint16_t modem_ds = 0;
};

// What the user does in KTVOICE over the call: help, a dial refused, the
// new-number entry and its dial refused, then ESC.
void use_every_screen(DataCallDesk& k) {
  EXPECT_EQ(k.voice_title(), "VOICE");
  EXPECT_EQ(k.voice_status(), kDataCall);
  k.key("F1");
  EXPECT_EQ(k.voice_title(), "HELP");
  k.key("ESC");
  EXPECT_EQ(k.voice_status(), kDataCall) << "after help";
  for (const char* dial : {"F2", "F3"}) {
    const std::uint64_t tones = k.d.machine().speaker().tones_started();
    k.key(dial, 2 * kSecond);
    EXPECT_EQ(k.voice_title(), "VOICE") << dial << " dials nothing";
    EXPECT_EQ(k.voice_status(), kDataCall) << dial;
    EXPECT_EQ(k.d.machine().speaker().tones_started(), tones + 1) << dial;
  }
  k.key("F6");
  EXPECT_EQ(k.voice_title(), "NEW");
  EXPECT_TRUE(k.line.changes.empty()) << "the entry's hang-up leaves the call";
  k.type("555");
  for (int i = 0; i < 4; ++i) k.key("ENTER");
  k.advance_seconds(2);
  EXPECT_EQ(k.voice_title(), "VOICE") << "RETURN past the last field dials nothing";
  EXPECT_EQ(k.voice_status(), kDataCall);
  EXPECT_EQ(k.trimmed(16, 1, 8), " F2 555") << "the typed number is kept";
  k.key("ESC");
}

TEST(VoiceOverADataCall, OverKtmodemOnLineThePortAndTheCallAreLeftAlone) {
  DataCallDesk k;
  k.key("ALT-M");
  k.key("F3", 10 * kSecond);
  ASSERT_TRUE(k.modem.carrier());
  k.type("ab");
  k.d.advance(500 * kMillisecond);
  const std::string heard = k.heard->heard;
  ASSERT_EQ(heard.substr(heard.size() - 2), "ab");
  const std::string on_line = k.screen_but_call_time();

  k.mark();
  k.key("ALT-V");
  use_every_screen(k);
  EXPECT_EQ(k.screen_but_call_time(), on_line) << "KTMODEM's window is back";
  EXPECT_TRUE(k.modem.carrier()) << "the call is up";
  EXPECT_EQ(k.line.sent, "");
  EXPECT_EQ(k.line.changes, std::vector<std::string>{});
  EXPECT_EQ(k.heard->heard, heard) << "the far end heard nothing of KTVOICE";

  k.type("cd");
  k.d.advance(500 * kMillisecond);
  EXPECT_EQ(k.heard->heard, heard + "cd") << "KTMODEM's port still sends at its speed";
  EXPECT_FALSE(k.heard->hung_up_by_modem);
}

TEST(VoiceOverADataCall, OverAPausedCallTheCallWaitsToBeTakenUp) {
  DataCallDesk k;
  k.key("ALT-M");
  k.key("F3", 10 * kSecond);
  ASSERT_TRUE(k.modem.carrier());
  k.key("F8");
  k.d.advance(1 * kSecond);
  ASSERT_TRUE(k.modem.carrier());
  const std::string heard = k.heard->heard;

  k.mark();
  k.key("ALT-V");
  use_every_screen(k);
  EXPECT_TRUE(k.modem.carrier());
  EXPECT_EQ(k.line.sent, "");
  EXPECT_EQ(k.line.changes, std::vector<std::string>{});
  EXPECT_EQ(k.heard->heard, heard);

  k.key("ALT-M");
  k.type("x");
  k.d.advance(500 * kMillisecond);
  EXPECT_EQ(k.heard->heard, heard + "x") << "KTMODEM takes the call up";
}

// A carrier gone while the pop-up is open: the next dial resets the port first,
// as a pop-up would have.
TEST(VoiceOverADataCall, WhenTheCarrierHasGoneADialResetsThePortFirst) {
  pc::ScriptedLine line;
  line.set_dcd(true);
  voicetest::VoiceDesk v(&line, "", [](voice::KtVoiceData& k) {
    k.settings.block.dial.entry_number[1].assign(kNumber);
  });
  v.pop_up();
  EXPECT_EQ(v.status(), kDataCall);
  v.key("F3", 2 * kSecond);
  EXPECT_EQ(line.transmitted_text(), "");
  EXPECT_FALSE(line.dtr());
  line.set_dcd(false);
  v.key("F3", 10 * kSecond);
  EXPECT_EQ(v.title(), "  DIALED");
  EXPECT_EQ(voicetest::burst_texts(line),
            (std::vector<std::string>{"AT S8=1 S7=255\r", "AT DT5551234\r"}));
  EXPECT_EQ(line.format().baud, 300u);
  v.key("ESC");
  EXPECT_FALSE(line.dtr()) << "its own call is hung up";
}

}  // namespace
