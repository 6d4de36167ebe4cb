#pragma once
// KTVOICE's pop-up window as the toolkit sees it, where its state stands in
// the data segment, and the window's own close and call-time display.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ktvoice/ktvoice_data.h"
#include "screen/window.h"

namespace voice {

inline constexpr screen::WindowFields kWindowFields = {
    .window_position = offsetof(KtVoiceData, window_position),
    .text_attribute = offsetof(KtVoiceData, text_attribute),
    .highlight_attribute = offsetof(KtVoiceData, highlight_attribute),
    .colour_scheme = offsetof(KtVoiceData, colour_scheme),
    .colour_text = offsetof(KtVoiceData, colour_text),
    .colour_highlight = offsetof(KtVoiceData, colour_highlight),
    .full_screen = 0,
    .cursor_position = offsetof(KtVoiceData, cursor_position),
    .tab_image = offsetof(KtVoiceData, tab_image),
    .window_image = offsetof(KtVoiceData, window_image),
    .full_image = 0,
    .content_image = offsetof(KtVoiceData, content_image),
};

static_assert(kTabImageSize == screen::voice_geometry.tab_image_size());
static_assert(kWindowImageSize == screen::voice_geometry.window_image_size());
static_assert(kContentImageSize == screen::voice_geometry.content_image_size());

// Offset of entry n's number (`new_number` for entry 0).
inline constexpr std::uint16_t entry_number_offset(int n) {
  return static_cast<std::uint16_t>(offsetof(KtVoiceData, settings) +
                                    offsetof(settings::VoiceSettingsArea, block) +
                                    offsetof(settings::DialSettings, entry_number) +
                                    static_cast<std::size_t>(n) * sizeof(settings::DialText));
}
inline constexpr std::uint16_t kCommPortOffset = static_cast<std::uint16_t>(
    offsetof(KtVoiceData, settings) + offsetof(settings::VoiceSettingsArea, block) +
    offsetof(settings::DialSettings, comm_port));

// Where the cursor waits on most screens: the status line.
inline constexpr int kStatusCursorRow = 10;
inline constexpr int kStatusCursorColumn = 2;

KtVoiceData& voice_data(pc::Machine& m, std::uint16_t data_segment);
screen::Window voice_window(pc::Machine& m, std::uint16_t data_segment);
settings::DialSettings& dial_settings(pc::Machine& m, std::uint16_t data_segment);

// A text in the work area, cut at its right edge so that the frame and the
// menu column stay whole.
void work_text(const screen::Window& w, std::string_view text, int row, int column);

// Clears the areas and swaps the window out, then drops DTR and RTS so that
// the modem is on hook whenever the application runs.
void close_voice_window(pc::Machine& m, std::uint16_t data_segment);

// The call time since `voice_call_start`, at window row 10, column 31.
void show_voice_call_time(pc::Machine& m, std::uint16_t data_segment);

}  // namespace voice
