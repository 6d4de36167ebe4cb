/*
 * Tracks interrupt requests, masks and levels in service, and picks the request the processor
 * should take next. set_irq latches edges into irr_; pending_level ranks the unmasked requests
 * against isr_; take moves the winner into service, either for the processor's acknowledge or for
 * a poll read. An EOI through ocw2 releases the level, and ICW1 starts a sequence during which
 * nothing is pending.
 */
#include "pc/devices/pic8259.h"

namespace pc {

namespace {
std::uint8_t bit(int level) { return static_cast<std::uint8_t>(1u << level); }
}  // namespace

std::uint8_t Pic8259::read(std::uint8_t offset) {
  if (poll_) {
    // The read after a poll command is the acknowledge of a polling program.
    poll_ = false;
    std::optional<int> level = pending_level();
    if (!level) return 0x00;
    take(*level);
    return static_cast<std::uint8_t>(0x80 | *level);
  }
  if (offset & 1) return imr_;
  return read_isr_ ? isr_ : requests();
}

void Pic8259::write(std::uint8_t offset, std::uint8_t value) {
  if ((offset & 1) == 0) {
    if (value & 0x10) {
      icw1(value);
    } else if (value & 0x08) {
      ocw3(value);
    } else {
      ocw2(value);
    }
    return;
  }
  switch (init_step_) {
    case InitStep::icw2:
      vector_base_ = value & 0xF8;
      // sngl_ and ic4_ from ICW1 decide which words follow. With ICW1 = 13h, ICW3 is skipped and
      // the third write is ICW4.
      init_step_ = !sngl_ ? InitStep::icw3 : ic4_ ? InitStep::icw4 : InitStep::done;
      return;
    case InitStep::icw3:
      // Cascade wiring; the PC has no slave on this chip.
      init_step_ = ic4_ ? InitStep::icw4 : InitStep::done;
      return;
    case InitStep::icw4:
      aeoi_ = (value & 0x02) != 0;
      init_step_ = InitStep::done;
      return;
    case InitStep::done:
      imr_ = value;
      return;
  }
}

void Pic8259::icw1(std::uint8_t value) {
  ic4_ = (value & 0x01) != 0;
  sngl_ = (value & 0x02) != 0;
  ltim_ = (value & 0x08) != 0;
  // Lines already high must fall and rise again: lines_ keeps their level.
  irr_ = 0;
  isr_ = 0;
  imr_ = 0;
  lowest_priority_ = 7;
  aeoi_ = false;
  rotate_in_aeoi_ = false;
  smm_ = false;
  read_isr_ = false;
  poll_ = false;
  init_step_ = InitStep::icw2;
}

void Pic8259::ocw2(std::uint8_t value) {
  int level = value & 7;
  switch (value >> 5) {
    case 0b001:  // non-specific EOI
      if (auto l = highest_in_service()) isr_ &= static_cast<std::uint8_t>(~bit(*l));
      break;
    case 0b011:  // specific EOI
      isr_ &= static_cast<std::uint8_t>(~bit(level));
      break;
    case 0b101:  // rotate on non-specific EOI
      if (auto l = highest_in_service()) {
        isr_ &= static_cast<std::uint8_t>(~bit(*l));
        // The level just finished drops to the bottom: after IRQ3, IRQ4 comes first and IRQ3 last.
        lowest_priority_ = *l;
      }
      break;
    case 0b111:  // rotate on specific EOI
      isr_ &= static_cast<std::uint8_t>(~bit(level));
      lowest_priority_ = level;
      break;
    case 0b110:  // set priority
      lowest_priority_ = level;
      break;
    case 0b100:
      rotate_in_aeoi_ = true;
      break;
    case 0b000:
      rotate_in_aeoi_ = false;
      break;
    default:  // 010: no operation
      break;
  }
}

void Pic8259::ocw3(std::uint8_t value) {
  // Each field has its own enable bit, so a command such as 0Bh selects ISR for reads without
  // touching special mask mode.
  if (value & 0x02) read_isr_ = (value & 0x01) != 0;
  if (value & 0x04) poll_ = true;
  if (value & 0x40) smm_ = (value & 0x20) != 0;
}

void Pic8259::set_irq(int line, bool level) {
  if (line < 0 || line > 7) return;
  std::uint8_t b = bit(line);
  // Only a low-to-high change latches a request; repeating a high level adds nothing.
  if (level && !(lines_ & b)) irr_ |= b;
  lines_ = level ? static_cast<std::uint8_t>(lines_ | b) : static_cast<std::uint8_t>(lines_ & ~b);
}

bool Pic8259::request_pending(int line) const {
  return line >= 0 && line <= 7 && (requests() & bit(line)) != 0;
}

std::optional<int> Pic8259::highest_in_service() const {
  // Starts one past the lowest priority and wraps: with lowest_priority_ = 2 the order is 3, 4, 5,
  // 6, 7, 0, 1, 2.
  for (int i = 1; i <= 8; ++i) {
    int level = (lowest_priority_ + i) & 7;
    if (isr_ & bit(level)) return level;
  }
  return std::nullopt;
}

std::optional<int> Pic8259::pending_level() const {
  if (init_step_ != InitStep::done) return std::nullopt;
  std::uint8_t wanted = requests() & static_cast<std::uint8_t>(~imr_);
  for (int i = 1; i <= 8; ++i) {
    int level = (lowest_priority_ + i) & 7;
    // A level in service blocks itself and everything below it, except in
    // special mask mode, where masking it lets the others through.
    bool blocks = (isr_ & bit(level)) && !(smm_ && (imr_ & bit(level)));
    // Tested before the request, so a level in service also holds back a new request of its own.
    if (blocks) return std::nullopt;
    if (wanted & bit(level)) return level;
  }
  return std::nullopt;
}

void Pic8259::take(int level) {
  // In level-triggered mode this has no effect on requests(), which reads the lines, so the
  // request lasts until the device drops its line.
  irr_ &= static_cast<std::uint8_t>(~bit(level));
  if (!aeoi_) {
    isr_ |= bit(level);
  } else if (rotate_in_aeoi_) {
    lowest_priority_ = level;
  }
}

std::optional<std::uint8_t> Pic8259::pending_vector() const {
  std::optional<int> level = pending_level();
  if (!level) return std::nullopt;
  return static_cast<std::uint8_t>(vector_base_ | *level);
}

std::uint8_t Pic8259::acknowledge() {
  std::optional<int> level = pending_level();
  if (!level) return static_cast<std::uint8_t>(vector_base_ | 7);
  take(*level);
  return static_cast<std::uint8_t>(vector_base_ | *level);
}

}  // namespace pc
