/*
 * Both lines hold the bytes meant for the UART in a `TimedBytes` queue, which serves `receive` and
 * `next_event`. The loopback fills it from `transmit` and mirrors the control outputs into its
 * status. The scripted line fills it from the send calls and from script replies, logs bytes and
 * signal changes, and reports the status it was given.
 */
#include "pc/line/serial_test_lines.h"

#include <algorithm>

namespace pc {

std::optional<std::uint8_t> TimedBytes::take(Nanos now) {
  // Only the front is looked at: a byte ready at 100 holds back one queued behind it for time 0.
  if (queue_.empty() || queue_.front().ready > now) return std::nullopt;
  std::uint8_t byte = queue_.front().byte;
  queue_.pop_front();
  return byte;
}

Nanos TimedBytes::next_ready(Nanos now) const {
  // An overdue byte counts as ready now, so the result is never in the past.
  return queue_.empty() ? kNever : std::max(queue_.front().ready, now);
}

// ---- LoopbackLine ------------------------------------------------------------------

void LoopbackLine::transmit(std::uint8_t byte, Nanos now) { queue_.push(byte, now); }
std::optional<std::uint8_t> LoopbackLine::receive(Nanos now) { return queue_.take(now); }
Nanos LoopbackLine::next_event(Nanos now) { return queue_.next_ready(now); }

void LoopbackLine::set_dtr(bool on, Nanos) { dtr_ = on; }
void LoopbackLine::set_rts(bool on, Nanos) { rts_ = on; }

ModemStatusLines LoopbackLine::status(Nanos) const {
  ModemStatusLines s;
  s.cts = rts_;
  s.dsr = dtr_;
  s.dcd = dtr_;
  return s;
}

// ---- ScriptedLine ------------------------------------------------------------------

void ScriptedLine::send(std::string_view bytes) { send_at(0, bytes); }

void ScriptedLine::send_at(Nanos at, std::string_view bytes) {
  for (char c : bytes) queue_.push(static_cast<std::uint8_t>(c), at);
}

// Steps are checked only in `transmit`, against text ending in the byte just sent, so text
// completed before this call does not match.
void ScriptedLine::expect(std::string_view seen, std::string_view reply, Nanos delay) {
  steps_.push_back({std::string(seen), std::string(reply), delay});
}

std::string ScriptedLine::transmitted_text() const {
  std::string text;
  text.reserve(transmitted_.size());
  for (const Sent& s : transmitted_) text.push_back(static_cast<char>(s.byte));
  return text;
}

void ScriptedLine::transmit(std::uint8_t byte, Nanos now) {
  transmitted_.push_back({byte, now});
  if (steps_.empty()) return;
  const Step& step = steps_.front();
  std::size_t n = step.seen.size();
  // Keeps the comparison inside the log and off bytes already matched: after "AT" matches as the
  // first two bytes, a second "AT" needs four.
  if (transmitted_.size() - watch_from_ < n) return;
  bool matched = std::equal(
      step.seen.begin(), step.seen.end(), transmitted_.end() - static_cast<std::ptrdiff_t>(n),
      [](char c, const Sent& s) { return static_cast<std::uint8_t>(c) == s.byte; });
  if (!matched) return;
  send_at(now + step.delay, step.reply);
  watch_from_ = transmitted_.size();
  // Popped last, because `step` refers to this element.
  steps_.pop_front();
}

std::optional<std::uint8_t> ScriptedLine::receive(Nanos now) { return queue_.take(now); }
Nanos ScriptedLine::next_event(Nanos now) { return queue_.next_ready(now); }

// Setting a signal to the level it has leaves no entry, so the entries of one signal alternate,
// starting with on.
void ScriptedLine::record(Signal signal, bool& state, bool on, Nanos now) {
  if (state == on) return;
  state = on;
  changes_.push_back({signal, on, now});
}

void ScriptedLine::set_dtr(bool on, Nanos now) { record(Signal::dtr, dtr_, on, now); }
void ScriptedLine::set_rts(bool on, Nanos now) { record(Signal::rts, rts_, on, now); }
void ScriptedLine::set_break(bool on, Nanos now) { record(Signal::line_break, break_, on, now); }
void ScriptedLine::set_format(const LineFormat& format, Nanos) { format_ = format; }
ModemStatusLines ScriptedLine::status(Nanos) const { return status_; }

}  // namespace pc
