// The machine's trace: the areas a user names, what each shows of a call to
// the BIOS and of the UART's registers, and a poll's repeats told once.
#include "pc/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/boot.h"
#include "pc/machine.h"

namespace {

using pc::Trace;
using pc::TraceArea;

// The result is a set of bits: serial is 1, modem is 8, and bios and dos together make 6. Empty
// items are skipped and case matters. An empty text gives a valid 0, unlike an unknown name, which
// gives no value and an error.
TEST(Trace, AreasByName) {
  struct Case {
    const char* names;
    std::optional<std::uint8_t> areas;
  };
  const Case cases[] = {
      {"serial", 1},
      {"bios,dos", 6},
      {"modem,,serial", 9},
      {"all", 15},
      {"", 0},
      {"serial,disk", std::nullopt},
      {"Serial", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Trace::parse(c.names, &error), c.areas) << c.names;
    EXPECT_EQ(error.empty(), c.areas.has_value()) << c.names;
    if (!c.areas) {
      EXPECT_NE(error.find("serial,bios,dos,modem"), std::string::npos)
          << "the error names the areas: " << error;
    }
  }
}

// Booting comes before enabling the trace, so the collected lines show only what the test itself
// does. The callback holds this object's address, so the object must stay in place.
struct Traced {
  explicit Traced(std::uint8_t areas) {
    pc::boot(m);
    m.trace().enable(areas, [this](const std::string& line) { lines.push_back(line); });
  }
  bool has(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  pc::Machine m{pc::MachineConfig{}};
  std::vector<std::string> lines;
};

// INT 14h AH=00h, 2400 baud 8N1, on COM1.
void init_com1(pc::Machine& m) {
  pc::Registers r;
  r.set_ah(0x00);
  // 0xA3 is 101 00 0 11 in binary: 2400 baud, no parity, one stop bit, eight data bits.
  r.set_al(0xA3);
  r.dx = 0;
  m.interrupt(0x14, r);
}

TEST(Trace, SerialShowsTheRegistersByTheirNamesAndBiosTheCall) {
  Traced t(static_cast<std::uint8_t>(TraceArea::serial) |
           static_cast<std::uint8_t>(TraceArea::bios));
  init_com1(t.m);
  // The divisor is 115200 / 2400 = 48, or 30 in hex. LCR 80 opens the divisor registers and LCR 03
  // closes them.
  for (const char* text : {"bios INT 14h AX=00A3 BX=0000 CX=0000 DX=0000", "serial COM1 LCR <- 80",
                           "serial COM1 DLL <- 30", "serial COM1 DLM <- 00",
                           "serial COM1 LCR <- 03", "bios INT 14h -> AX="})
    EXPECT_TRUE(t.has(text)) << text;
  t.m.out(0x3FB, 0x03);
  t.m.out(0x3F8, 'A');
  EXPECT_TRUE(t.has("serial COM1 THR <- 41")) << "with DLAB clear, offset 0 is the THR";
}

TEST(Trace, AreasNotAskedForSayNothing) {
  Traced t(static_cast<std::uint8_t>(TraceArea::dos));
  init_com1(t.m);
  EXPECT_TRUE(t.lines.empty());
}

TEST(Trace, APollIsOneLineAndItsCount) {
  Traced t(static_cast<std::uint8_t>(TraceArea::serial));
  // Five equal reads give one line and a count of 4. The count must come out before the MSR line
  // to keep the order of events.
  for (int i = 0; i < 5; ++i) t.m.in(0x3FD);
  t.m.in(0x3FE);
  t.m.trace().flush();
  ASSERT_EQ(t.lines.size(), 3u);
  EXPECT_NE(t.lines[0].find("COM1 LSR -> "), std::string::npos) << t.lines[0];
  EXPECT_NE(t.lines[1].find("(4 more of the line above)"), std::string::npos) << t.lines[1];
  EXPECT_NE(t.lines[2].find("COM1 MSR -> "), std::string::npos) << t.lines[2];
}

}  // namespace
