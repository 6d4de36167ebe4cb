/*
 * The setters and transmit update the tap's own state, then forward to the inner line, while
 * receive asks the inner line first because only a byte that arrived is counted.
 */
#include "host/serial/line_tap.h"

namespace host {

void LineTap::transmit(std::uint8_t byte, pc::Nanos now) {
  ++bytes_out_;
  if (on_byte) on_byte(LineDirection::out, byte, now);
  if (inner_) inner_->transmit(byte, now);
}

std::optional<std::uint8_t> LineTap::receive(pc::Nanos now) {
  if (!inner_) return std::nullopt;
  std::optional<std::uint8_t> byte = inner_->receive(now);
  if (byte) {
    ++bytes_in_;
    if (on_byte) on_byte(LineDirection::in, *byte, now);
  }
  return byte;
}

void LineTap::set_dtr(bool on, pc::Nanos now) {
  // Compared before dtr_ is overwritten: setting the same level again is forwarded but not
  // reported.
  if (on != dtr_ && on_dtr) on_dtr(on, now);
  dtr_ = on;
  if (inner_) inner_->set_dtr(on, now);
}

void LineTap::set_break(bool on, pc::Nanos now) {
  if (on != break_ && on_break) on_break(on, now);
  break_ = on;
  if (inner_) inner_->set_break(on, now);
}

void LineTap::set_rts(bool on, pc::Nanos now) {
  rts_ = on;
  if (inner_) inner_->set_rts(on, now);
}

void LineTap::set_format(const pc::LineFormat& format, pc::Nanos now) {
  format_ = format;
  if (inner_) inner_->set_format(format, now);
}

}  // namespace host
