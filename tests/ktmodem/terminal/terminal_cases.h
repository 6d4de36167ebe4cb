#pragma once
// One row of a table of byte sequences: what the terminal is fed, where the
// cursor ends, which cells must show what, and what goes back to the remote.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/ktmodem/terminal/grid_screen.h"

namespace modem_test {

inline constexpr TerminalView kFullView = {true, false};
inline constexpr TerminalView kMenusOffView = {true, true};

struct CellText {
  int row;
  int column;
  std::string text;
};

struct SequenceCase {
  const char* name;
  std::string bytes;
  int row;
  int column;
  std::vector<CellText> texts = {};
  std::string sent = {};
  std::optional<std::uint16_t> terminal_after = {};
  TerminalView view = kFullView;
};

inline void check_case(std::uint16_t terminal, const SequenceCase& c) {
  GridTerminal t(terminal, c.view);
  t.feed(c.bytes);
  EXPECT_EQ(t.row(), c.row);
  EXPECT_EQ(t.col(), c.column);
  EXPECT_EQ(t.screen.cursor_row, c.row) << "hardware cursor";
  EXPECT_EQ(t.screen.cursor_column, c.column) << "hardware cursor";
  for (const CellText& x : c.texts) {
    EXPECT_EQ(t.screen.text_at(x.row, x.column, x.column + static_cast<int>(x.text.size()) - 1),
              x.text)
        << "row " << x.row << " column " << x.column << "\n"
        << t.screen.dump();
  }
  EXPECT_EQ(t.screen.sent, c.sent);
  EXPECT_EQ(t.current_terminal, c.terminal_after.value_or(terminal));
  EXPECT_EQ(t.screen.outside, 0);
  EXPECT_EQ(t.screen.misuse, 0);
}

inline std::string case_name(const ::testing::TestParamInfo<SequenceCase>& p) {
  return p.param.name;
}

}  // namespace modem_test
