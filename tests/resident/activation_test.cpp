// The invocation key inside the keyboard service: activation, the way back with
// the dummy key, and what never activates.
#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "tests/resident/test_resident.h"

namespace {

using namespace residenttest;

// Scan code 32h in the high byte and character 0 in the low byte, the form the BIOS gives an
// extended key.
constexpr std::uint16_t kAltM = 0x3200;

// An application that records every key word it reads with function 00h.
struct App {
  desk::Desk desk{{.boot_shell = false}};
  std::vector<std::uint16_t> read;
  int pop_ups = 0;
  PopUp pop_up = [this](pc::Machine& m, std::uint16_t ds) {
    ++pop_ups;
    resident::return_to_application(m, ds);
  };
  std::function<void(pc::Machine&)> body = [this](pc::Machine& m) {
    // Never returns: the application ends up waiting in a read, which is where the next key finds
    // it.
    for (;;) read.push_back(key(m, 0x00));
  };

  explicit App(desk::DeskOptions options = {.boot_shell = false}) : desk(options) {
    // The resident gets the address of pop_up, so a test can assign another function after
    // construction. For the same reason an App must not be copied or moved.
    add_test_resident(desk, &pop_up);
  }
  void start(const char* tail = "50") {
    pc::Machine& m = desk.machine();
    m.start([this, &m, tail] {
      std::uint16_t error = 0;
      // The resident is installed before body runs, so the application's reads already pass
      // through it.
      m.dos().exec("TSRTEST.EXE", tail, &error);
      body(m);
    });
    desk.run();
  }
};

TEST(Activation, TheInvocationKeyReadWithFunction00hActivates) {
  App app;
  app.start();
  app.desk.press_word(0x1E61);
  app.desk.press_word(kAltM);
  app.desk.press_word(0x3062);
  EXPECT_EQ(app.pop_ups, 1);
  // The pending read gets the dummy key in place of Alt-M; the keys before and after arrive
  // unchanged.
  EXPECT_EQ(app.read, (std::vector<std::uint16_t>{0x1E61, resident::kDummyKey, 0x3062}));
}

TEST(Activation, AStatusPollNeverActivates) {
  App app;
  std::vector<std::uint16_t> seen;
  bool read_now = false;
  app.body = [&](pc::Machine& m) {
    while (!read_now) {
      // Function 01h looks at the next key without removing it, and 0 means there is none. The
      // same key is therefore seen on each turn, and only a change is recorded.
      std::uint16_t k = key(m, 0x01);
      if (k && (seen.empty() || seen.back() != k)) seen.push_back(k);
    }
    for (;;) app.read.push_back(key(m, 0x00));
  };
  app.start();
  // The poll loop never waits, so the test lets time pass rather than running
  // until the machine is idle.
  app.desk.machine().keyboard().press(kAltM);
  app.desk.advance(pc::kSecond);
  EXPECT_EQ(app.pop_ups, 0);
  EXPECT_EQ(seen, std::vector<std::uint16_t>{kAltM});
  // The polled key is still waiting. Once the loop ends, the first read with function 00h takes it
  // and activates.
  read_now = true;
  app.desk.advance(pc::kSecond);
  EXPECT_EQ(app.pop_ups, 1);
  EXPECT_EQ(app.read, std::vector<std::uint16_t>{resident::kDummyKey});
}

TEST(Activation, TheKeyInsideThePopUpReachesThePopUp) {
  App app;
  std::vector<std::uint16_t> inside;
  app.pop_up = [&](pc::Machine& m, std::uint16_t ds) {
    ++app.pop_ups;
    // A read made while the pop-up is up gets Alt-M as an ordinary key; activating again here
    // would nest pop-ups and raise the count to 2.
    inside.push_back(key(m, 0x00));
    resident::return_to_application(m, ds);
  };
  app.start();
  app.desk.press_word(kAltM);
  app.desk.press_word(kAltM);
  EXPECT_EQ(app.pop_ups, 1);
  EXPECT_EQ(inside, std::vector<std::uint16_t>{kAltM});
  EXPECT_EQ(app.read, std::vector<std::uint16_t>{resident::kDummyKey});
}

TEST(Activation, KeysTypedAheadAreDropped) {
  App app;
  app.pop_up = [&](pc::Machine& m, std::uint16_t ds) {
    ++app.pop_ups;
    m.keyboard().press(0x1E61);  // typed while the pop-up is up
    // Lets time pass so that the key arrives before the return to the application, which has to
    // drop it.
    m.delay(pc::kMillisecond);
    resident::return_to_application(m, ds);
  };
  app.start();
  pc::Machine& m = app.desk.machine();
  // Both keys are pressed before the machine runs, so 3062h is already queued behind Alt-M when
  // the pop-up opens.
  m.keyboard().press(kAltM);
  m.keyboard().press(0x3062);  // typed ahead of the activation
  app.desk.run();
  EXPECT_EQ(app.pop_ups, 1);
  EXPECT_EQ(app.read, std::vector<std::uint16_t>{resident::kDummyKey});
}

TEST(Activation, OnAnEgaGraphicsScreenTheKeyReachesTheApplication) {
  App app({.video = pc::VideoAdapter::ega, .boot_shell = false});
  app.body = [&](pc::Machine& m) {
    pc::Registers r = m.registers();
    // Function 00h of interrupt 10h with mode 4, a 320x200 graphics mode.
    r.ax = 0x0004;
    m.interrupt(0x10, r);
    for (;;) app.read.push_back(key(m, 0x00));
  };
  app.start();
  app.desk.press_word(kAltM);
  EXPECT_EQ(app.pop_ups, 0);
  EXPECT_EQ(app.read, std::vector<std::uint16_t>{kAltM});
}

TEST(Activation, TheDummyKeyGoesWhereTheRomDateSays) {
  struct Case {
    const char* rom_date;
    bool uses_start_word;
  };
  // The year is at the end of the date. 82 and 89 are the edges of the range that uses the start
  // word; 81 and 90 lie just outside it and get the fixed ring at 001Eh.
  for (Case c : {Case{"01/10/86", true}, Case{"06/01/82", true}, Case{"12/31/89", true},
                 Case{"04/24/81", false}, Case{"08/16/90", false}}) {
    App app({.rom_date = c.rom_date, .boot_shell = false});
    pc::Memory& mem = app.desk.machine().memory();
    // A ring moved elsewhere: 1982-1989 ROMs take the start from 0040:0080.
    mem.write16(0x480, 0x00A0);
    // The ring's end: A0h to C0h holds 16 key words. Head (41Ah) and tail (41Ch) are then set
    // equal, which means empty.
    mem.write16(0x482, 0x00C0);
    mem.write16(0x41A, 0x00A0);
    mem.write16(0x41C, 0x00A0);
    int checked = 0;
    app.pop_up = [&](pc::Machine& m, std::uint16_t ds) {
      ++app.pop_ups;
      // Empties the ring at A0h again, so where head and tail stand afterwards is the work of the
      // return alone.
      m.memory().write16(0x41A, 0x00A0);
      m.memory().write16(0x41C, 0x00A0);
      resident::return_to_application(m, ds);
    };
    app.body = [&](pc::Machine& m) {
      for (;;) {
        if (key(m, 0x00) != resident::kDummyKey) continue;
        // The pending read took the dummy key from where the frame put it.
        std::uint16_t start = c.uses_start_word ? 0x00A0 : 0x001E;
        // Reading one key moves the head by 2, from A0h to A2h or from 1Eh to 20h, and the tail
        // equals it because no other key waits. The word itself stays in memory, so it can still
        // be checked below.
        EXPECT_EQ(m.memory().read16(0x41A), start + 2) << c.rom_date;
        EXPECT_EQ(m.memory().read16(0x41C), start + 2) << c.rom_date;
        EXPECT_EQ(m.memory().read16(0x400 + start), resident::kDummyKey) << c.rom_date;
        ++checked;
      }
    };
    app.start();
    app.desk.press_word(kAltM);
    // Without this count, a dummy key that never arrived would skip the checks in body and the
    // case would pass.
    EXPECT_EQ(checked, 1) << c.rom_date;
  }
}

TEST(Activation, TheCursorAndScreenAreGivenBack) {
  App app;
  app.pop_up = [&](pc::Machine& m, std::uint16_t ds) {
    ++app.pop_ups;
    pc::Registers r = m.registers();
    // Function 02h sets the cursor from DH (row) and DL (column); the pop-up moves it to the top
    // left corner, away from the application's place.
    r.ax = 0x0200;
    r.dx = 0x0000;
    m.interrupt(0x10, r);
    resident::return_to_application(m, ds);
  };
  app.body = [&](pc::Machine& m) {
    pc::Registers r = m.registers();
    r.ax = 0x0200;
    // Row 0Ch and column 22h, that is 12 and 34, which must be back after the pop-up.
    r.dx = 0x0C22;
    m.interrupt(0x10, r);
    for (;;) app.read.push_back(key(m, 0x00));
  };
  app.start();
  app.desk.press_word(kAltM);
  EXPECT_EQ(app.desk.cursor(), (std::pair<int, int>{12, 0x22}));
}

}  // namespace
