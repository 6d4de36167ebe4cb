#pragma once
// KTMODEM's pop-up window and serial port as the toolkit and the driver see
// them: where their state stands in the data segment.
#include <cstdint>

#include "ktmodem/ktmodem_data.h"
#include "ktmodem/serial/serial_port.h"
#include "screen/window.h"

namespace modem {

inline constexpr screen::WindowFields kWindowFields = {
    .window_position = offsetof(KtModemData, window_position),
    .text_attribute = offsetof(KtModemData, text_attribute),
    .highlight_attribute = offsetof(KtModemData, highlight_attribute),
    .colour_scheme = offsetof(KtModemData, colour_scheme),
    .colour_text = offsetof(KtModemData, colour_text),
    .colour_highlight = offsetof(KtModemData, colour_highlight),
    .full_screen = offsetof(KtModemData, full_screen),
    .cursor_position = offsetof(KtModemData, cursor_position),
    .tab_image = offsetof(KtModemData, tab_image),
    .window_image = offsetof(KtModemData, window_image),
    .full_image = offsetof(KtModemData, full_image),
    .content_image = offsetof(KtModemData, content_image),
};

static_assert(kTabImageSize == screen::modem_geometry.tab_image_size());
static_assert(kWindowImageSize == screen::modem_geometry.window_image_size());
static_assert(kContentImageSize == screen::modem_geometry.content_image_size());
static_assert(kFullImageSize == screen::kFullImageSize);

// Offset of entry n's number (`new_number` for entry 0).
inline constexpr std::uint16_t entry_number_offset(int n) {
  return static_cast<std::uint16_t>(offsetof(KtModemData, settings) +
                                    offsetof(settings::ModemSettingsArea, block) +
                                    offsetof(settings::DialSettings, entry_number) +
                                    static_cast<std::size_t>(n) * sizeof(settings::DialText));
}

KtModemData& modem_data(pc::Machine& m, std::uint16_t data_segment);
screen::Window modem_window(pc::Machine& m, std::uint16_t data_segment);
// The resident program's code segment (it holds the receive handlers).
SerialPortContext serial_context(pc::Machine& m, std::uint16_t data_segment);

// Closes the serial port, then the window.
void close_modem_window(pc::Machine& m, std::uint16_t data_segment);

// The call time since `call_start` on the status line, for clock_seconds now.
void show_call_time(pc::Machine& m, std::uint16_t data_segment, std::int32_t clock_seconds);

}  // namespace modem
