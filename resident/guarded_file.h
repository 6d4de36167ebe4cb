#pragma once
// The frame's one-file layer for a pop-up, and the critical-error box that
// stands in for DOS's own abort-retry prompt while one of its operations runs.
//
// One file at a time: DOS 2 and later by handle; DOS 1.x through the default
// file-control block of the program's PSP (5Ch) and 128-byte records in its
// transfer area (80h). Every operation points INT 24h at the frame's handler
// for its own length and puts the previous vector back; a disk error asks
// "Retry or Abort ?" in the box, and Abort makes the operation fail. DOS never
// ends the interrupted application.
//
// Names and buffers are far addresses in emulated memory: the name an ASCIIZ
// text, the buffer `count` bytes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/far_ptr.h"
#include "pc/le_types.h"
#include "pc/machine.h"

namespace resident {

inline constexpr int kErrorBoxColumns = 30;
inline constexpr int kErrorBoxRows = 6;
inline constexpr std::size_t kErrorBoxSize = kErrorBoxColumns * kErrorBoxRows * 2;
// Where the box stands, whatever the pop-up window's position.
inline constexpr int kErrorBoxTop = 8;
inline constexpr int kErrorBoxLeft = 25;

// `error_box` as a program image holds it: a double frame, attributes 70h.
std::array<pc::u8, kErrorBoxSize> initial_error_box();

// Registers the critical-error handler at code::error_handler of the code
// segment. It finds the data segment in the code segment's word 0 and the
// `error_box` image at error_box_offset of it. Done once at start-up.
void register_error_handler(pc::Machine& m, std::uint16_t code_segment,
                            std::uint16_t error_box_offset);

// 0 on success; 1 on failure, and at once when a file is already open.
int file_open(pc::Machine& m, std::uint16_t data_segment, pc::FarPtr name);
int file_create(pc::Machine& m, std::uint16_t data_segment, pc::FarPtr name);
// Bytes read (fewer at the end of the file, 0 there), -1 on failure.
std::int16_t file_read(pc::Machine& m, std::uint16_t data_segment, pc::FarPtr buffer,
                       std::uint16_t count);
// 0 when every byte was written, -1 otherwise.
std::int16_t file_write(pc::Machine& m, std::uint16_t data_segment, pc::FarPtr buffer,
                        std::uint16_t count);
// 0 on success, 1 on failure; 0 and nothing done when no file is open.
int file_close(pc::Machine& m, std::uint16_t data_segment);

}  // namespace resident
