// The status line's text: what each port shows, and how it fits 80 columns.
#include "host/status_line.h"

#include <gtest/gtest.h>

namespace {

// Builds port states by hand and compares the text made from them, first for one port, then for
// two and for none. A sample modem call with a long label is the common starting point, and the
// tests change its fields to show which parts of the line appear, vanish or shrink. Counts are
// checked separately.
host::PortStatus modem_call() {
  host::PortStatus p;
  p.number = 1;
  p.label = "modem 555-0100 exec:env TERM=dumb /bin/sh -i";
  p.format = {.baud = 2400, .data_bits = 8, .stop_bits = 1, .parity = 'N'};
  p.dtr = p.rts = p.dcd = p.cts = true;
  p.bytes_in = 1234;
  p.bytes_out = 56;
  p.call_time = 75 * pc::kSecond;
  return p;
}

TEST(StatusLine, APortShowsItsBackEndFormatLampsCountsAndCallTime) {
  host::PortStatus p = modem_call();
  // The whole line is exactly 80 characters here: the other parts take 59, which leaves 21 for the
  // label.
  EXPECT_EQ(host::status_text({&p, 1}),
            "COM1 modem 555-0100 exec:e  2400 8N1  DTR+ RTS+ DCD+ CTS+  in 1234 out 56  01:15")
      << "the label is cut to fit";
  p.label = "modem";
  p.dcd = p.cts = false;
  // Without a call time the last column disappears altogether, and the short label is neither cut
  // nor padded.
  p.call_time.reset();
  p.format = {.baud = 1200, .data_bits = 7, .stop_bits = 2, .parity = 'E'};
  EXPECT_EQ(host::status_text({&p, 1}),
            "COM1 modem  1200 7E2  DTR+ RTS+ DCD- CTS-  in 1234 out 56");
  p.format = {};
  EXPECT_NE(host::status_text({&p, 1}).find("  ----  "), std::string::npos) << "no speed set yet";
}

TEST(StatusLine, LongLabelsAreCutFirstAndTheLineNeverPassesItsWidth) {
  host::PortStatus one = modem_call(), two = modem_call();
  two.number = 2;
  two.label = "pty /tmp/a/very/long/link/name/for/the/second/port";
  host::PortStatus both[] = {one, two};
  std::string text = host::status_text(both);
  EXPECT_LE(text.size(), 80u);
  EXPECT_EQ(text.rfind("COM1 ", 0), 0u) << text;
  EXPECT_NE(text.find(" | COM2"), std::string::npos) << text;
  EXPECT_EQ(host::status_text({}).rfind("COM1 and COM2: nothing plugged in", 0), 0u);
}

TEST(StatusLine, CountsStayShort) {
  // Five digits are the most shown in full. Above that the count is cut and not rounded: 999999
  // gives 999k, not 1000k or 1.0M.
  const std::pair<std::uint64_t, const char*> cases[] = {{0, "0"},          {99999, "99999"},
                                                         {100000, "100k"},  {999999, "999k"},
                                                         {1000000, "1.0M"}, {45600000, "45.6M"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(host::count_text(n), text) << n;
}

}  // namespace
