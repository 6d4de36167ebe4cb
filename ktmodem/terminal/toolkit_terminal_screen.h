#pragma once
// The terminal drawn with the screen toolkit into video memory, its answers
// sent with the serial driver, its keys read from the BIOS keyboard service.
#include <cstdint>

#include "ktmodem/serial/serial_port.h"
#include "ktmodem/terminal/terminal_keys.h"
#include "ktmodem/terminal/terminal_screen.h"
#include "pc/le_types.h"
#include "screen/cells.h"
#include "screen/window.h"

namespace modem {

class ToolkitTerminalScreen final : public TerminalScreen {
 public:
  // The port context and `current_menus_off` are the caller's and must outlive
  // this object; the context's test_mode_echo is what test mode shows.
  ToolkitTerminalScreen(const screen::Window& window, const SerialPortContext& port,
                        const pc::le16& current_menus_off);

  TerminalView view() const override;
  void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) override;
  TerminalCell cell(int row, int column) const override;
  void put_cells(int row, int column, std::span<const TerminalCell> cells) override;
  bool monochrome() const override;
  void scroll_up(TerminalRect r, int lines) override;
  void scroll_down(TerminalRect r, int lines) override;
  void clear(TerminalRect r) override;
  void set_cursor(int row, int column) override;
  std::uint8_t text_attribute() const override;
  std::uint8_t highlight_attribute() const override;
  void beep() override;
  void transmit(std::uint8_t byte) override;
  void set_speed(std::optional<std::uint8_t> speed_code) override;
  void print_screen() override;

 private:
  // Top-left of the terminal on the screen: the work area of the view in use.
  screen::Rectangle on_screen(TerminalRect r) const;
  int top() const;
  int left() const;

  screen::Window window_;
  const SerialPortContext& port_;
  const pc::le16& current_menus_off_;
};

class BiosTerminalKeys final : public TerminalKeys {
 public:
  explicit BiosTerminalKeys(pc::Machine& m) : m_(m) {}
  bool key_waiting() override;
  std::uint16_t read_key() override;

 private:
  pc::Machine& m_;
};

}  // namespace modem
