#pragma once
// Pieces of the start-up both resident programs share: their "$" texts,
// cell images and program file, the command tail, and the options whose
// syntax is the same in both.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "pc/program_image.h"
#include "pc/program_start.h"
#include "resident/reslib_state.h"

namespace resident {

// A text for DOS function 09h: the bytes and its "$", the rest of the slot zero.
template <std::size_t N>
void store_dollar_text(std::array<std::uint8_t, N>& slot, const std::string& text) {
  std::string t = text + "$";
  slot.fill(0);
  std::memcpy(slot.data(), t.data(), std::min(t.size(), N));
}

// A cell image: the characters row by row, then every attribute 07h.
template <std::size_t N>
void fill_cell_image(std::array<std::uint8_t, N>& image, const std::string& characters) {
  std::size_t cells = N / 2;
  for (std::size_t i = 0; i < cells; ++i) {
    image[i] = static_cast<std::uint8_t>(i < characters.size() ? characters[i] : 0);
    image[cells + i] = 0x07;
  }
}

// A resident program's file: its initial data, and room after it for the
// graphics save buffer and the pop-up stack, which reuse the installation
// texts' memory and run on past them.
template <typename Data>
pc::ProgramImage resident_program_image(const Data& data, std::string name,
                                        std::uint16_t stack_bytes) {
  pc::ProgramImage image;
  image.program_name = std::move(name);
  image.code_paragraphs = 4;
  image.extra_paragraphs = static_cast<std::uint16_t>((kGraphicsSaveSize + stack_bytes) / 16 + 16);
  image.data.resize(sizeof data);
  std::memcpy(image.data.data(), &data, sizeof data);
  return image;
}

// Prints the "$" text at offset of the data segment with function 09h.
void print_data_text(pc::Machine& m, std::uint16_t data_segment, std::uint16_t offset);

// The command tail from the program-segment prefix.
std::string command_tail(pc::Machine& m, std::uint16_t psp_segment);

// i=: the scan code, which must end up within 15..132.
bool read_scan_code_option(std::string_view tail, std::size_t& pos, std::uint16_t& scan_code);
// l=: t or T for position 0, b or B for position 3.
bool read_position_option(std::string_view tail, std::size_t& pos, std::uint16_t& position);

// Reads the value of an option both programs take alike: c=, whose character
// `colour` takes (false: not a choice of this program), i= (the invocation
// scan code) and l= (top or bottom). nullopt when `letter` is none of them,
// else whether the value was accepted.
template <typename Data, typename Colour>
std::optional<bool> read_shared_option(Data& d, char letter, std::string_view tail,
                                       std::size_t& pos, Colour colour) {
  switch (letter) {
    case 'c':
      return pos < tail.size() && colour(tail[pos++]);
    case 'i': {
      std::uint16_t scan = 0;
      if (!read_scan_code_option(tail, pos, scan)) return false;
      d.invocation_scan_code = scan;
      return true;
    }
    case 'l': {
      std::uint16_t position = 0;
      if (!read_position_option(tail, pos, position)) return false;
      d.window_position = position;
      return true;
    }
    default:
      return std::nullopt;
  }
}

inline constexpr std::uint8_t kFirstScanCode = 15;
inline constexpr std::uint8_t kLastScanCode = 132;

}  // namespace resident
