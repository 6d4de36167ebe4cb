#include "ktvoice/ktvoice_window.h"

#include "ktvoice/voice_port.h"
#include "resident/bios_clock.h"
#include "screen/call_time.h"
#include "screen/window_ops.h"

namespace voice {

KtVoiceData& voice_data(pc::Machine& m, std::uint16_t ds) {
  return m.memory().object_at<KtVoiceData>(pc::FarPtr{ds, 0});
}

screen::Window voice_window(pc::Machine& m, std::uint16_t ds) {
  return {m, ds, screen::voice_geometry, kWindowFields};
}

settings::DialSettings& dial_settings(pc::Machine& m, std::uint16_t ds) {
  return voice_data(m, ds).settings.block.dial;
}

void work_text(const screen::Window& w, std::string_view text, int row, int column) {
  const int room = w.geometry.work_width - column;
  // Without this test a negative room would turn into a huge unsigned length and the text would
  // not be cut at all.
  if (room <= 0) return;
  screen::window_text(w, text.substr(0, static_cast<std::size_t>(room)), row, column);
}

void close_voice_window(pc::Machine& m, std::uint16_t ds) {
  screen::close_window(voice_window(m, ds));
  voice_hang_up(m, ds);
}

void show_voice_call_time(pc::Machine& m, std::uint16_t ds) {
  KtVoiceData& d = voice_data(m, ds);
  screen::show_call_time(voice_window(m, ds), d.voice_call_start, d.shown_call_time,
                         resident::clock_seconds(m));
}

}  // namespace voice
