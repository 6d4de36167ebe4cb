#pragma once
// Offsets in the BIOS data area (segment 0040h) that the BIOS and the programs share.
#include <cstdint>

namespace pc::bda {

constexpr std::uint32_t base = 0x400;  // linear address of 0040:0000

constexpr std::uint16_t com_ports = 0x00;  // 4 words: base ports of COM1-COM4
constexpr std::uint16_t equipment = 0x10;
constexpr std::uint16_t memory_kb = 0x13;
constexpr std::uint16_t shift_flags = 0x17;
constexpr std::uint16_t kbd_head = 0x1A;
constexpr std::uint16_t kbd_tail = 0x1C;
constexpr std::uint16_t kbd_buffer = 0x1E;  // 16 words, the default ring
constexpr std::uint16_t video_mode = 0x49;
constexpr std::uint16_t video_columns = 0x4A;
constexpr std::uint16_t video_page_size = 0x4C;
constexpr std::uint16_t video_page_start = 0x4E;
constexpr std::uint16_t cursor_positions = 0x50;  // 8 words, column low, row high
constexpr std::uint16_t cursor_shape = 0x60;      // end in the low byte, start in the high
constexpr std::uint16_t video_page = 0x62;
constexpr std::uint16_t crtc_port = 0x63;
constexpr std::uint16_t mode_select = 0x65;
constexpr std::uint16_t colour_select = 0x66;
constexpr std::uint16_t timer_count = 0x6C;  // dword
constexpr std::uint16_t timer_rollover = 0x70;
constexpr std::uint16_t break_flag = 0x71;            // bit 7: CTRL-BREAK was pressed
constexpr std::uint16_t kbd_start = 0x80;             // word: ring start (AT and later BIOSes)
constexpr std::uint16_t kbd_end = 0x82;               // word: ring end
constexpr std::uint32_t print_screen_status = 0x500;  // linear, 0050:0000

constexpr std::uint32_t ticks_per_day = 0x1800B0;
// The clock's seconds: 182 ticks make ten (18.2 a second).
constexpr std::uint32_t ticks_per_ten_seconds = 182;

}  // namespace pc::bda
