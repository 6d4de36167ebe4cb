#include "host/desk_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "pc/bios/bios_data.h"
#include "pc/devices/crtc6845.h"
#include "pc/devices/keyboard_port.h"
#include "pc/devices/speaker.h"
#include "pc/machine_stopped.h"

namespace host {

namespace {

constexpr std::uint32_t kColourMemory = 0xB8000;
constexpr std::size_t kColourMemorySize = 16 * 1024;
constexpr std::uint32_t kMonochromeMemory = 0xB0000;
constexpr std::size_t kMonochromeMemorySize = 4 * 1024;
constexpr std::uint8_t kMonochromeMode = 7;

// A round that ran this long in host time used its slice: there is work.
constexpr auto kBusyRound = std::chrono::milliseconds(4);
// A terminal frame: a screen that keeps changing is drawn no more often, and
// the machine takes a run of received bytes in batches of that time. A frame
// costs a wake-up and a terminal write (about 130 us on a virtual host); at
// 60 a second that alone would be 8 us for each byte of a flood at 9600 baud.
// A change after a quiet spell, and the echo of a key, are drawn at once.
constexpr pc::Nanos kFrame = 80 * pc::kMillisecond;
// A frame this close to due is drawn when the machine has run anyway (it takes
// received bytes about once a frame), rather than waking again for it.
constexpr pc::Nanos kFrameEarly = 4 * pc::kMillisecond;
// Bells closer together than this ring once.
constexpr pc::Nanos kBellSpacing = 100 * pc::kMillisecond;
// More typed-ahead keys than the BIOS ring holds are a paste.
constexpr std::size_t kTypeAheadKept = 15;

std::vector<std::uint8_t> video_memory_copy(const pc::Machine& m) {
  const pc::Memory& mem = m.memory();
  std::vector<std::uint8_t> bytes(mem.at(kColourMemory), mem.at(kColourMemory) + kColourMemorySize);
  bytes.insert(bytes.end(), mem.at(kMonochromeMemory),
               mem.at(kMonochromeMemory) + kMonochromeMemorySize);
  bytes.push_back(mem.read8(pc::bda::base + pc::bda::video_mode));
  return bytes;
}

// Keys the BIOS ring in the data area can still take.
std::size_t keyboard_ring_room(const pc::Machine& m) {
  const pc::Memory& mem = m.memory();
  auto word = [&](std::uint16_t offset) { return mem.read16(pc::bda::base + offset); };
  const int start = word(pc::bda::kbd_start), end = word(pc::bda::kbd_end);
  const int size = end - start;
  if (size <= 2) return 0;
  const int used = ((word(pc::bda::kbd_tail) - word(pc::bda::kbd_head)) % size + size) % size;
  return static_cast<std::size_t>((size - used) / 2 - 1);
}

}  // namespace

VideoWatch::VideoWatch(const pc::Machine& m) : m_(m), start_(video_memory_copy(m)) {}

bool VideoWatch::changed() const {
  const pc::Memory& mem = m_.memory();
  return std::memcmp(start_.data(), mem.at(kColourMemory), kColourMemorySize) != 0 ||
         std::memcmp(start_.data() + kColourMemorySize, mem.at(kMonochromeMemory),
                     kMonochromeMemorySize) != 0 ||
         start_.back() != mem.read8(pc::bda::base + pc::bda::video_mode);
}

VideoSnapshot video_snapshot(pc::Machine& m) {
  const pc::Memory& mem = m.memory();
  VideoSnapshot v;
  v.mode = mem.read8(pc::bda::base + pc::bda::video_mode);
  if (v.mode == kMonochromeMode) {
    v.memory = std::span<const std::uint8_t>(mem.at(kMonochromeMemory), kMonochromeMemorySize);
  } else {
    v.memory = std::span<const std::uint8_t>(mem.at(kColourMemory), kColourMemorySize);
  }
  const pc::Crtc6845& crtc = m.crtc();
  v.mode_select = crtc.mode_select();
  v.colour_select = crtc.colour_select();
  v.start_address = crtc.start_address();
  v.cursor_address = crtc.cursor_address();
  v.cursor_start = crtc.cursor_start();
  v.cursor_end = crtc.cursor_end();
  return v;
}

DeskLoop::DeskLoop(pc::Machine& m, SignalWatch& signals, DeskIo io, KeyDecoderOptions keys)
    : m_(m), signals_(signals), io_(std::move(io)), decoder_(keys) {
  input_open_ = io_.input_fd >= 0;
}

DeskLoop::~DeskLoop() { m_.speaker().on_tone = nullptr; }

DeskResult DeskLoop::run() {
  m_.speaker().on_tone = [this](bool on, std::uint32_t) {
    if (!on) return;
    bell_pending_ = true;
    // A beep while more keys wait than the PC's own buffer holds is the PC
    // refusing a paste (a full line beeps at every further key): those keys
    // are given up, as a PC's full buffer gives them up, rather than each
    // costing another beep.
    if (typed_ahead_.size() > kTypeAheadKept)
      typed_ahead_.resize(std::min(typed_ahead_.size(), keyboard_room()));
  };
  if (!io_.writer) video_watch_.emplace(m_);
  m_.set_receive_slack(kFrame);
  signals_.install();
  DeskResult result;
  for (;;) {
    if (handle_signals(&result)) return result;
    if (quit_) return {DeskEnd::quit, 0, ""};
    feed_keyboard();
    auto round_start = std::chrono::steady_clock::now();
    bool running = run_dos_side();
    bool busy = std::chrono::steady_clock::now() - round_start >= kBusyRound;
    if (io_.transfers) {
      io_.transfers->poll(m_.now());
      show_transfer();
    }

    open_terminal_if_drawn();
    draw_if_due();
    if (io_.after_round) io_.after_round();
    if (!running) {
      if (m_.stopped()) return {DeskEnd::stopped, 0, m_.diagnostic()};
      return {DeskEnd::dos_finished, 0, ""};
    }
    if (!input_open_ && io_.input_is_terminal && io_.writer) return {DeskEnd::input_closed, 0, ""};
    if (keys_ran_out()) {
      if (handle_signals(&result)) return result;
      return {DeskEnd::keys_ran_out, 0, ""};
    }

    wait_and_read(wake_time(busy));
    expire_keys();
  }
}

bool DeskLoop::run_dos_side() {
  try {
    return m_.run_until_idle();
  } catch (const pc::MachineStopped&) {
    return false;
  }
}

bool DeskLoop::handle_signals(DeskResult* result) {
  for (int s : signals_.take()) {
    if (s == SIGWINCH) {
      if (io_.writer && io_.writer->resize()) {
        force_full();
        overlay_.redraw(io_.writer.get());
      }
      continue;
    }
    *result = {DeskEnd::signal, s, ""};
    return true;
  }
  return false;
}

pc::Nanos DeskLoop::wake_time(bool busy) const {
  pc::Nanos now = m_.now();
  if (busy || (!typed_ahead_.empty() && keyboard_room() > 0)) return now;
  // The machine says when its DOS side wants to run again: the end of a
  // delay, the next event of a wait, or at once after a used-up time slice.
  pc::Nanos wake = std::min(m_.resume_time(), decoder_.deadline());
  if (io_.status && io_.writer) wake = std::min(wake, io_.status->next_draw());
  if (io_.transfers) wake = std::min(wake, io_.transfers->next_wake(now));
  return draw_pending_ ? std::min(wake, last_draw_ + kFrame) : wake;
}

void DeskLoop::wait_and_read(pc::Nanos wake) {
  pc::Nanos wait = std::max<pc::Nanos>(0, wake - m_.now());
  std::vector<pollfd> fds = {{signals_.fd(), POLLIN, 0},
                             {input_open_ ? io_.input_fd : -1, POLLIN, 0}};
  if (io_.serial_fds) {
    for (int fd : io_.serial_fds()) fds.push_back({fd, POLLIN, 0});
  }
  timespec timeout{static_cast<time_t>(wait / pc::kSecond), static_cast<long>(wait % pc::kSecond)};
  if (ppoll(fds.data(), fds.size(), &timeout, nullptr) <= 0) return;
  for (std::size_t i = 2; i < fds.size(); ++i)
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && io_.serial_readable)
      io_.serial_readable(fds[i].fd);
  if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return;
  char bytes[4096];
  ssize_t n = read(io_.input_fd, bytes, sizeof bytes);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    input_open_ = false;
    return;
  }
  std::string text(bytes, static_cast<std::size_t>(n));
  if (!io_.input_is_terminal) std::replace(text.begin(), text.end(), '\n', '\r');
  press(decoder_.feed(text, m_.now()));
}

void DeskLoop::expire_keys() {
  if (decoder_.deadline() <= m_.now()) press(decoder_.expire(m_.now()));
}

void DeskLoop::press(const std::vector<KeyWord>& keys) {
  auto first = keys.begin();
  // A transfer's dialogue, question, progress or result takes the keys.
  if (io_.transfers && io_.transfers->takes_keys() &&
      !(overlay_.active() && !overlay_.showing_panel())) {
    for (; first != keys.end(); ++first) io_.transfers->key(*first, m_.now());
    keys_since_draw_ = true;
    show_transfer();
    run_commands();
    return;
  }
  // The key after dwpc's own screen is its answer, not the PC's.
  if (overlay_.active() && first != keys.end()) {
    if (overlay_.answer(*first++) == DeskOverlay::Answer::quit) quit_ = true;
    force_full();
  }
  typed_ahead_.insert(typed_ahead_.end(), first, keys.end());
  if (!keys.empty()) keys_since_draw_ = true;
  run_commands();
}

void DeskLoop::run_commands() {
  for (DeskCommand c : decoder_.take_commands()) {
    keys_since_draw_ = true;
    switch (c) {
      case DeskCommand::quit:
        if (int port = io_.call_up ? io_.call_up() : 0) {
          overlay_.ask_quit(io_.writer.get(), port);
        } else {
          quit_ = true;
        }
        break;
      case DeskCommand::help:
        overlay_.show_help(io_.writer.get(), prefix_name(decoder_.options().prefix.value_or(0x1D)));
        break;
      case DeskCommand::send:
      case DeskCommand::receive:
        if (io_.transfers) {
          io_.transfers->open(
              c == DeskCommand::send ? transfers::Direction::send : transfers::Direction::receive,
              m_.now());
        }
        break;
      case DeskCommand::cancel:
        if (io_.transfers) io_.transfers->cancel(m_.now());
        break;
      case DeskCommand::ctrl_break:
        typed_ahead_.push_back(0x0000);  // the key word the BIOS gives for CTRL-BREAK
        break;
      case DeskCommand::send_break:
        if (io_.transfers) io_.transfers->send_break(m_.now());
        break;
    }
  }
  show_transfer();
}

bool DeskLoop::status_line_shown() const {
  return io_.status && io_.writer && io_.writer->rows() > StatusDrawer::kRow;
}

void DeskLoop::show_transfer() {
  if (!io_.transfers) return;
  // dwpc's help or quit question stays on top until answered.
  if (overlay_.active() && !overlay_.showing_panel()) return;
  std::vector<std::string> lines = io_.transfers->overlay_lines(status_line_shown(), m_.now());
  if (lines.empty()) {
    if (overlay_.showing_panel()) {
      overlay_.hide();
      force_full();
    }
    return;
  }
  if (overlay_.showing_panel() && lines == overlay_.lines()) return;
  // A smaller box leaves the PC's cells of the larger one to be drawn again.
  if (overlay_.showing_panel() && io_.writer) {
    overlay_.hide();
    force_full();
    render();
  }
  overlay_.show_panel(io_.writer.get(), std::move(lines));
}

std::size_t DeskLoop::keyboard_room() const {
  std::size_t room = keyboard_ring_room(m_);
  std::size_t in_port = m_.keyboard().queued();
  return room > in_port ? room - in_port : 0;
}

bool DeskLoop::keys_ran_out() const {
  return io_.input_fd >= 0 && !input_open_ && !io_.input_is_terminal && typed_ahead_.empty() &&
         decoder_.deadline() == pc::kNever && !m_.keyboard().has_keys() && m_.reading_key();
}

void DeskLoop::feed_keyboard() {
  for (std::size_t room = keyboard_room(); room > 0 && !typed_ahead_.empty(); --room) {
    m_.keyboard().press(typed_ahead_.front());
    typed_ahead_.pop_front();
  }
}

namespace {

// The registers a frame is drawn from besides video memory.
std::array<std::uint8_t, 9> frame_registers(const VideoSnapshot& video) {
  return {video.mode,
          video.mode_select,
          video.colour_select,
          static_cast<std::uint8_t>(video.start_address >> 8),
          static_cast<std::uint8_t>(video.start_address),
          static_cast<std::uint8_t>(video.cursor_address >> 8),
          static_cast<std::uint8_t>(video.cursor_address),
          video.cursor_start,
          video.cursor_end};
}

}  // namespace

bool DeskLoop::screen_changed() {
  VideoSnapshot video = video_snapshot(m_);
  const auto registers = frame_registers(video);
  return drawn_from_.size() != registers.size() + video.memory.size() ||
         !std::equal(registers.begin(), registers.end(), drawn_from_.begin()) ||
         std::memcmp(drawn_from_.data() + registers.size(), video.memory.data(),
                     video.memory.size()) != 0;
}

void DeskLoop::draw_if_due() {
  if (!io_.writer) return;
  if (overlay_.active()) {
    // Nothing of the PC's screen is drawn under the box (its going draws it
    // all): no frame is pending, or the loop would wake for it at once, again
    // and again, for as long as a transfer's progress shows there.
    draw_pending_ = false;
    return;
  }
  const bool changed = screen_changed();
  const pc::Nanos now = m_.now();
  // A change waits for its frame only if the machine may change the screen
  // again before then; the last of a run of output is drawn at once.
  const pc::Nanos frame_due = last_draw_ + kFrame - kFrameEarly;
  if (changed && !keys_since_draw_ && now < frame_due && m_.resume_time() < frame_due) {
    draw_pending_ = true;
  } else {
    draw_pending_ = false;
    if (changed) {
      render();
      last_draw_ = now;
      keys_since_draw_ = false;
    }
  }
  if (io_.status) io_.status->draw(*io_.writer, m_.now());
  if (bell_pending_) {
    bell_pending_ = false;
    if (m_.now() - last_bell_ >= kBellSpacing) {
      io_.writer->bell();
      last_bell_ = m_.now();
    }
  }
}

void DeskLoop::render() {
  VideoSnapshot video = video_snapshot(m_);
  const auto registers = frame_registers(video);
  drawn_from_.assign(registers.begin(), registers.end());
  drawn_from_.insert(drawn_from_.end(), video.memory.begin(), video.memory.end());
  ScreenUpdate update = differ_.update(video);
  if (!update.empty()) io_.writer->apply(update);
}

void DeskLoop::open_terminal_if_drawn() {
  if (io_.writer || !io_.open_when_drawn || !video_watch_ || !video_watch_->changed()) return;
  auto open = std::move(io_.open_when_drawn);
  io_.open_when_drawn = nullptr;
  io_.writer = open();
  signals_.install();
  force_full();
}

void DeskLoop::force_full() {
  differ_.force_full();
  drawn_from_.clear();
  if (io_.status) io_.status->redraw();
}

void DeskLoop::close_terminal() { io_.writer.reset(); }

}  // namespace host
