// Keystroke feeding: one item per read after the pop-up has ended.
#include <gtest/gtest.h>

#include "tests/resident/test_resident.h"

namespace {

using namespace residenttest;

// Scan code 32h in the high byte, character 0 in the low byte.
constexpr std::uint16_t kAltM = 0x3200;

// One pop-up and the key words that the application then gets, up to and including the dummy key
// that follows the feed.
struct FeedCase {
  const char* name;
  std::string text;  // empty: feed the invocation key
  bool invocation_key;
  std::vector<std::uint16_t> reads;  // what the application's reads return
};

TEST(Feeding, ItemsComeOneARead) {
  const FeedCase cases[] = {
      {"A, B, RETURN as an escape",
       std::string("AB\\\x0D\x1C", 5),
       false,
       {0x0041, 0x0042, 0x1C0D, resident::kDummyKey}},
      {"empty text is a plain return", "", false, {resident::kDummyKey}},
      {"the invocation key", "", true, {kAltM, resident::kDummyKey}},
      {"a backslash and an ALT key",
       std::string("\\\\\x2B\\\x00\x1E", 6),
       false,
       {0x2B5C, 0x1E00, resident::kDummyKey}},
      {"an escape with a zero scan code",
       std::string("\\z\x00Q", 4),
       false,
       {0x007A, 0x0051, resident::kDummyKey}},
  };
  for (const auto& c : cases) {
    desk::Desk d({.boot_shell = false});
    PopUp pop_up = [&](pc::Machine& m, std::uint16_t ds) {
      if (c.invocation_key) resident::feed_invocation_key_and_return(m, ds);
      put_feed_text(m, ds, c.text);
      resident::feed_text_and_return(m, ds, kFeedText);
    };
    add_test_resident(d, &pop_up);
    std::vector<std::uint16_t> read;
    pc::Machine& m = d.machine();
    m.start([&] {
      std::uint16_t error = 0;
      m.dos().exec("TSRTEST.EXE", "50", &error);
      for (;;) read.push_back(key(m, 0x00));
    });
    d.run();
    d.press_word(kAltM);
    EXPECT_EQ(read, c.reads) << c.name;
  }
}

TEST(Feeding, AStatusCallReportsTheNextKeyWithoutTakingIt) {
  desk::Desk d({.boot_shell = false});
  PopUp pop_up = [&](pc::Machine& m, std::uint16_t ds) {
    put_feed_text(m, ds, "XY");
    resident::feed_text_and_return(m, ds, kFeedText);
  };
  add_test_resident(d, &pop_up);
  std::vector<std::uint16_t> seen;
  start_application(d, [&](pc::Machine& m) {
    seen.push_back(key(m, 0x00));  // activates; returns the first fed key
    // Each round asks twice and then takes the key. The first round sees Y three times; the
    // second, with the feed used up, sees the dummy key three times.
    for (int i = 0; i < 2; ++i) {
      seen.push_back(key(m, 0x01));
      seen.push_back(key(m, 0x01));
      seen.push_back(key(m, 0x00));
    }
    for (;;) seen.push_back(key(m, 0x00));
  });
  d.press_word(kAltM);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{0x0058, 0x0059, 0x0059, 0x0059, resident::kDummyKey,
                                              resident::kDummyKey, resident::kDummyKey}));
}

TEST(Feeding, WhileFeedingTheInvocationKeyWaitsInTheBuffer) {
  desk::Desk d({.boot_shell = false});
  int pop_ups = 0;
  PopUp pop_up = [&](pc::Machine& m, std::uint16_t ds) {
    if (++pop_ups > 1) resident::return_to_application(m, ds);
    put_feed_text(m, ds, "QR");
    resident::feed_text_and_return(m, ds, kFeedText);
  };
  add_test_resident(d, &pop_up);
  std::vector<std::uint16_t> read;
  start_application(d, [&](pc::Machine& m) {
    read.push_back(key(m, 0x00));
    m.keyboard().press(kAltM);  // typed while the feed is still being read
    m.delay(pc::kMillisecond);
    for (;;) read.push_back(key(m, 0x00));
  });
  d.press_word(kAltM);
  // Every read is answered from the feed until it is used up; only then does
  // the BIOS give the dummy key and the second ALT-M, which opens the pop-up.
  EXPECT_EQ(pop_ups, 2);
  EXPECT_EQ(read,
            (std::vector<std::uint16_t>{0x0051, 0x0052, resident::kDummyKey, resident::kDummyKey}));
}

TEST(Feeding, OnAnEgaTheFeedWaitsForATextMode) {
  desk::Desk d({.video = pc::VideoAdapter::ega, .boot_shell = false});
  PopUp pop_up = [&](pc::Machine& m, std::uint16_t ds) {
    put_feed_text(m, ds, "AB");
    resident::feed_text_and_return(m, ds, kFeedText);
  };
  add_test_resident(d, &pop_up);
  std::vector<std::uint16_t> read;
  pc::Machine& m = d.machine();
  // The mode fits in AL, which leaves AH = 0, the set mode function.
  auto set_mode = [&](std::uint8_t mode) {
    pc::Registers r = m.registers();
    r.ax = mode;
    m.interrupt(0x10, r);
  };
  m.start([&] {
    std::uint16_t error = 0;
    m.dos().exec("TSRTEST.EXE", "50", &error);
    read.push_back(key(m, 0x00));  // activates; gets the first fed key
    // B is still unread at this point, so the change of mode falls in the middle of the feed.
    set_mode(4);
    read.push_back(key(m, 0x00));  // graphics: straight to the BIOS
    set_mode(3);
    for (;;) read.push_back(key(m, 0x00));
  });
  d.run();
  d.press_word(kAltM);
  // The dummy key comes between A and B because the read in graphics mode passes the feed by and
  // takes what the BIOS holds. B is not lost: the first read back in text mode returns it.
  EXPECT_EQ(read, (std::vector<std::uint16_t>{0x0041, resident::kDummyKey, 0x0042}));
}

}  // namespace
