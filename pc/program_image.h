#pragma once
// The file format of a program on the virtual drive: a header naming the native
// program, then the initial bytes of its data segment. The loader copies those
// bytes into memory, so a configurator that patched the file is what the
// program finds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/le_types.h"

namespace pc {

struct ProgramImageHeader {
  std::array<u8, 8> magic;     // "DWPCEXE" 1Ah
  TextField<16> program_name;  // the native program to run
  le16 code_paragraphs;        // size of the code segment (handler slots)
  le16 extra_paragraphs;       // memory needed after the data bytes (buffers, stack)
  le32 data_length;            // bytes of initial data that follow the header
};
static_assert(offsetof(ProgramImageHeader, program_name) == 8);
static_assert(offsetof(ProgramImageHeader, code_paragraphs) == 24);
static_assert(offsetof(ProgramImageHeader, extra_paragraphs) == 26);
static_assert(offsetof(ProgramImageHeader, data_length) == 28);
static_assert(sizeof(ProgramImageHeader) == 32);

constexpr std::array<u8, 8> kProgramImageMagic = {'D', 'W', 'P', 'C', 'E', 'X', 'E', 0x1A};

struct ProgramImage {
  std::string program_name;
  std::uint16_t code_paragraphs = 1;
  std::uint16_t extra_paragraphs = 0;
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> encode_program_image(const ProgramImage& image);
// nullopt when the bytes are not a program image (bad magic, truncated data).
std::optional<ProgramImage> decode_program_image(const std::vector<std::uint8_t>& bytes);

}  // namespace pc
