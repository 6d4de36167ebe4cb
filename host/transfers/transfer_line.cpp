/*
 * Passes a serial line through to the PC, or gives it to one LineUser, depending on whether user_
 * is set. With a user, poll moves bytes both ways at the line's speed, and the PC's transmit and
 * receive come to nothing. Without one, incoming bytes pass through the ZMODEM watch into to_pc_,
 * from which receive serves the PC.
 */
#include "host/transfers/transfer_line.h"

#include <algorithm>

namespace host::transfers {

void TransferLine::attach(LineUser* user, pc::Nanos now) {
  user_ = user;
  // Both directions start at the present, so the time before the attach earns no bytes.
  tx_due_ = rx_due_ = now;
  far_seen_ = user && inner_->status(now).dcd;
  ended_ = false;
}

void TransferLine::send_now(const std::string& bytes, pc::Nanos now) {
  for (char c : bytes) inner_->transmit(static_cast<std::uint8_t>(c), now);
}

void TransferLine::send_break(pc::Nanos now) {
  // A second request during a break only moves its end. If the PC holds a break already, the line
  // is not raised again.
  if (break_until_ == pc::kNever && !pc_break_) inner_->set_break(true, now);
  break_until_ = now + kBreakLength;
}

void TransferLine::set_break(bool on, pc::Nanos now) {
  pc_break_ = on;
  // During a timed break the PC's wish is only noted; poll applies it at the end by lowering the
  // line only if the PC's break is off.
  if (break_until_ == pc::kNever) inner_->set_break(on, now);
}

pc::Nanos TransferLine::char_time() const {
  if (format_.baud != 0) return format_.char_time();
  // Only the speed is replaced; the other settings of the format still count.
  pc::LineFormat f = format_;
  f.baud = kDefaultBaud;
  return f.char_time();
}

void TransferLine::transmit(std::uint8_t byte, pc::Nanos now) {
  if (!user_) inner_->transmit(byte, now);
}

std::optional<std::uint8_t> TransferLine::receive(pc::Nanos now) {
  if (user_) return std::nullopt;
  if (to_pc_.empty() && !watch_.started()) watch_.expire(now, to_pc_);
  // A byte the watch holds is no gap on the line while the next is already
  // there: the watch is fed until it gives the PC a byte, so the UART's run
  // of bytes (and its timing) goes on unbroken.
  while (to_pc_.empty() && !watch_.started()) {
    std::optional<std::uint8_t> byte = inner_->receive(now);
    if (!byte) break;
    watch_.feed(*byte, now, to_pc_);
    // A recognised start ends the loop, and nothing more is read until it is accepted or declined.
    // What follows it stays on the inner line for the program.
    if (watch_.started() && on_zmodem_start) on_zmodem_start();
  }
  if (to_pc_.empty()) return std::nullopt;
  std::uint8_t b = to_pc_.front();
  to_pc_.pop_front();
  return b;
}

pc::Nanos TransferLine::next_event(pc::Nanos now) {
  const pc::Nanos break_end = break_until_ == pc::kNever ? pc::kNever : std::max(now, break_until_);
  if (!user_) {
    if (!to_pc_.empty()) return now;
    // The inner line is not asked, because receive would not take its byte and the wake would
    // repeat for nothing.
    if (watch_.started()) return break_end;
    return std::min({inner_->next_event(now), std::max(now, watch_.deadline()), break_end});
  }
  pc::Nanos t =
      std::min(user_->next_event(now), inner_->next_event(now) == pc::kNever
                                           ? pc::kNever
                                           : std::max({now, inner_->next_event(now), rx_due_}));
  if (user_->has_for_line()) t = std::min(t, std::max(now, tx_due_));
  return std::min(t, break_end);
}

std::size_t TransferLine::backlog() const {
  if (user_) return 0;
  const std::size_t inner = inner_->backlog();
  return inner == kUnknownBacklog ? inner : inner + to_pc_.size();
}

void TransferLine::poll(pc::Nanos now) {
  if (now >= break_until_) {
    break_until_ = pc::kNever;
    if (!pc_break_) inner_->set_break(false, now);
  }
  inner_->poll(now);
  if (user_) move_bytes(now);
}

void TransferLine::move_bytes(pc::Nanos now) {
  user_->poll(now);
  if (ended_) {
    while (user_->has_for_line()) user_->take_for_line();
    return;
  }
  const bool carrier = inner_->status(now).dcd;
  far_seen_ = far_seen_ || carrier;
  const pc::Nanos each = char_time();
  // Each byte is stamped with its due time, not with now, so a late poll keeps the spacing. With 1
  // ms a character, due at 0 and polled at 3, four bytes go out at 0, 1, 2 and 3.
  while (tx_due_ <= now && user_->has_for_line()) {
    inner_->transmit(user_->take_for_line(), tx_due_);
    tx_due_ += each;
  }
  // Without this an idle spell would count as unused time and the next bytes would leave in a
  // burst.
  if (!user_->has_for_line()) tx_due_ = std::max(tx_due_, now);
  while (rx_due_ <= now) {
    std::optional<std::uint8_t> byte = inner_->receive(now);
    if (!byte) {
      rx_due_ = now;
      // Reached only when no byte is left, so the program has had everything before it is told. A
      // line that never showed a carrier does not end this way.
      if (far_seen_ && !carrier) {
        ended_ = true;
        user_->line_ended(now);
      }
      break;
    }
    user_->from_line(*byte, now);
    rx_due_ += each;
  }
}

void TransferLine::set_format(const pc::LineFormat& format, pc::Nanos now) {
  format_ = format;
  inner_->set_format(format, now);
}

}  // namespace host::transfers
