#pragma once
// What the two setup screens share: a menu of six items over the message line,
// their keys, and the full screen's bottom rows kept while they are open.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ktmodem/ktmodem_data.h"
#include "pc/machine.h"
#include "screen/window.h"

namespace modem {

inline constexpr int kSetupItems = 6;
using SetupMenu = std::array<std::string_view, kSetupItems>;

class SetupScreen {
 public:
  SetupScreen(pc::Machine& m, std::uint16_t data_segment, std::string_view title,
              pc::le16& selection, int help_page);
  virtual ~SetupScreen() = default;
  SetupScreen(const SetupScreen&) = delete;
  SetupScreen& operator=(const SetupScreen&) = delete;

  // Draws the screen and takes keys until Esc; the message line and the menu
  // area are left empty, and in the full screen the rows found there come back.
  void run();

 protected:
  virtual SetupMenu menu() const = 0;
  virtual std::string message() const = 0;
  // Items 1 to 5 (F2 to F6); false when the message line is to stay as it is.
  virtual bool run_item(int item) = 0;

  pc::Machine& m;
  std::uint16_t ds;
  KtModemData& d;
  screen::Window w;

 private:
  void draw();
  void draw_message();
  void take_item(int item);
  // Rows 23 and 24 of the full screen and the saved image change places.
  void swap_bottom_rows();
  void cursor_to_message_line();

  std::string_view title_;
  pc::le16& selection_;
  int help_page_;
};

}  // namespace modem
