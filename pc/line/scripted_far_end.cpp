/*
 * Plays a list of steps against the modem's side of a call. The building calls append steps; the
 * first `poll` starts them, and from then on both `poll` and `send` call `run`, which completes
 * steps until one has to wait. Said text collects in `outgoing_` for `receive`, and heard text
 * goes to the record. After either side hangs up no step runs, but text already said can still be
 * received.
 */
#include "pc/line/scripted_far_end.h"

#include <algorithm>
#include <utility>

namespace pc {

ScriptedFarEnd::ScriptedFarEnd(std::shared_ptr<Record> record) : record_(std::move(record)) {}

ScriptedFarEnd& ScriptedFarEnd::say(std::string text) {
  steps_.push_back({StepKind::say, std::move(text)});
  return *this;
}

ScriptedFarEnd& ScriptedFarEnd::expect(std::string text) {
  steps_.push_back({StepKind::expect, std::move(text)});
  return *this;
}

ScriptedFarEnd& ScriptedFarEnd::pause(Nanos duration) {
  steps_.push_back({StepKind::pause, {}, duration});
  return *this;
}

ScriptedFarEnd& ScriptedFarEnd::drop_line() {
  steps_.push_back({StepKind::drop_line, {}});
  return *this;
}

void ScriptedFarEnd::send(std::span<const std::uint8_t> bytes) {
  if (!alive()) return;
  record_->heard.append(bytes.begin(), bytes.end());
  // Bytes may complete an expect without a poll; `now_` is then still the time of the last poll.
  if (started_) run();
}

std::size_t ScriptedFarEnd::receive(std::span<std::uint8_t> out) {
  std::size_t n = std::min(out.size(), outgoing_.size() - outgoing_pos_);
  std::copy_n(outgoing_.begin() + static_cast<std::ptrdiff_t>(outgoing_pos_), n, out.begin());
  outgoing_pos_ += n;
  return n;
}

void ScriptedFarEnd::hang_up() {
  if (dropped_) return;  // the far end was first
  hung_up_ = true;
  record_->hung_up_by_modem = true;
  record_->hung_up_at = now_;
}

Nanos ScriptedFarEnd::next_event(Nanos now) {
  if (outgoing_pos_ < outgoing_.size()) return now;
  // Asks for a poll at once, since only `poll` starts the script.
  if (!started_) return now;
  if (!alive() || script_done()) return kNever;
  const Step& step = steps_[next_step_];
  switch (step.kind) {
    case StepKind::pause:
      return std::max(now, step_began_ + step.duration);
    case StepKind::expect:
      // No timer ends this wait: `send` runs the script when bytes come.
      return kNever;
    case StepKind::say:
    case StepKind::drop_line:
      return now;
  }
  return kNever;
}

void ScriptedFarEnd::poll(Nanos now) {
  now_ = std::max(now_, now);
  if (!started_) {
    started_ = true;
    step_began_ = now_;
  }
  run();
}

void ScriptedFarEnd::run() {
  while (alive() && !script_done()) {
    const Step& step = steps_[next_step_];
    // Instant steps end when they began, so a pause after them counts from
    // there even when the poll came late.
    Nanos done_at = step_began_;
    switch (step.kind) {
      case StepKind::say:
        outgoing_ += step.text;
        break;
      case StepKind::expect: {
        done_at = now_;
        // Searching from the last match keeps one text from serving two steps: with "OKOK" heard,
        // two expects of "OK" match at 0 and 2.
        std::size_t at = record_->heard.find(step.text, expect_from_);
        if (at == std::string::npos) return;
        expect_from_ = at + step.text.size();
        break;
      }
      case StepKind::pause:
        // The scheduled end, not the poll's time: pauses of 10 and 20 begun at 100 end at 110 and
        // 130, even if both complete in a poll at 200.
        done_at = step_began_ + step.duration;
        if (done_at > now_) return;
        break;
      case StepKind::drop_line:
        dropped_ = true;
        break;
    }
    ++next_step_;
    step_began_ = done_at;
  }
}

}  // namespace pc
