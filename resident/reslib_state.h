#pragma once
// The resident frame's one state record. It stands at offset 0 of a resident
// program's data segment, so the interrupt handlers find it from the data
// segment word kept in the code segment.
#include <array>
#include <cstddef>

#include "pc/le_types.h"

namespace resident {

using pc::le16;
using pc::le32;
using pc::u8;

constexpr std::size_t kSystemStackCopySize = 100;
constexpr std::size_t kGraphicsSaveSize = 2048;
constexpr std::size_t kSavedVideoAreaSize = 0x66 - 0x49 + 1;  // BIOS data area 49h-66h

struct ResLibState {
  // installation and activation
  le16 psp_segment;
  u8 ega_present;
  le32 resume_point;  // offset in the low word, segment in the high word
  u8 invocation_scan_code;
  le16 identity_offset;
  u8 identity_length;
  le16 resident_stack_top;
  le32 previous_keyboard_handler;
  le16 kernel_segment;
  u8 dos2_or_later;
  le32 kernel_stack_save_address;
  le32 graphics_save_buffer;
  // activation
  u8 pop_up_active;
  u8 in_pop_up;
  u8 screen_touched;
  le32 saved_stack;  // SP in the low word, SS in the high word
  le16 register_frame;
  std::array<u8, kSystemStackCopySize> system_stack_copy;
  std::array<le16, 2> kernel_saved_words;
  le16 saved_cursor;  // row in the high byte, column in the low byte
  // video state
  u8 video_mode;
  u8 video_page;
  u8 video_columns;
  le16 video_segment;
  le16 page_offset;
  u8 application_mode;
  std::array<u8, kSavedVideoAreaSize> saved_video_area;
  le16 saved_cursor_shape;
  u8 saved_palette;
  // feeding
  u8 feeding;
  le16 feed_pointer;
  // critical errors and the guarded file
  u8 abort_flag;
  le32 previous_error_handler;
  u8 file_is_open;
  le16 file_handle;
  le16 record_index;
  u8 record_dirty;
};

static_assert(alignof(ResLibState) == 1);
static_assert(offsetof(ResLibState, psp_segment) == 0);
static_assert(offsetof(ResLibState, ega_present) == 2);
static_assert(offsetof(ResLibState, resume_point) == 3);
static_assert(offsetof(ResLibState, invocation_scan_code) == 7);
static_assert(offsetof(ResLibState, identity_offset) == 8);
static_assert(offsetof(ResLibState, identity_length) == 10);
static_assert(offsetof(ResLibState, resident_stack_top) == 11);
static_assert(offsetof(ResLibState, previous_keyboard_handler) == 13);
static_assert(offsetof(ResLibState, kernel_segment) == 17);
static_assert(offsetof(ResLibState, dos2_or_later) == 19);
static_assert(offsetof(ResLibState, kernel_stack_save_address) == 20);
static_assert(offsetof(ResLibState, graphics_save_buffer) == 24);
static_assert(offsetof(ResLibState, pop_up_active) == 28);
static_assert(offsetof(ResLibState, in_pop_up) == 29);
static_assert(offsetof(ResLibState, screen_touched) == 30);
static_assert(offsetof(ResLibState, saved_stack) == 31);
static_assert(offsetof(ResLibState, register_frame) == 35);
static_assert(offsetof(ResLibState, system_stack_copy) == 37);
static_assert(offsetof(ResLibState, kernel_saved_words) == 137);
static_assert(offsetof(ResLibState, saved_cursor) == 141);
static_assert(offsetof(ResLibState, video_mode) == 143);
static_assert(offsetof(ResLibState, video_page) == 144);
static_assert(offsetof(ResLibState, video_columns) == 145);
static_assert(offsetof(ResLibState, video_segment) == 146);
static_assert(offsetof(ResLibState, page_offset) == 148);
static_assert(offsetof(ResLibState, application_mode) == 150);
static_assert(offsetof(ResLibState, saved_video_area) == 151);
static_assert(offsetof(ResLibState, saved_cursor_shape) == 181);
static_assert(offsetof(ResLibState, saved_palette) == 183);
static_assert(offsetof(ResLibState, feeding) == 184);
static_assert(offsetof(ResLibState, feed_pointer) == 185);
static_assert(offsetof(ResLibState, abort_flag) == 187);
static_assert(offsetof(ResLibState, previous_error_handler) == 188);
static_assert(offsetof(ResLibState, file_is_open) == 192);
static_assert(offsetof(ResLibState, file_handle) == 193);
static_assert(offsetof(ResLibState, record_index) == 195);
static_assert(offsetof(ResLibState, record_dirty) == 197);
static_assert(sizeof(ResLibState) == 198);

// Where a resident program's code segment keeps what its handlers need.
namespace code {
constexpr std::uint16_t data_segment_word = 0x0000;
constexpr std::uint16_t keyboard_handler = 0x0010;
constexpr std::uint16_t pop_up_entry = 0x0011;
constexpr std::uint16_t error_handler = 0x0012;
constexpr std::uint16_t com1_handler = 0x0013;
constexpr std::uint16_t com2_handler = 0x0014;
// Offsets from here on are the program's own.
constexpr std::uint16_t program_handlers = 0x0020;
}  // namespace code

// Key word a finished pop-up leaves for the application's pending read.
constexpr std::uint16_t kDummyKey = 0xFF00;

}  // namespace resident
