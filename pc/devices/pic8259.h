#pragma once
// 8259A programmable interrupt controller, the PC's single (master) chip:
// IRQ0-7 at ports 20h-21h.
//
//  off  r/w  register
//  +0   w    ICW1 (bit 4 set): 0 ic4 (ICW4 follows), 1 sngl (no ICW3), 3 ltim (level
//            triggered); starts initialisation: IMR, ISR and IRR cleared, IR7 lowest
//  +1   w    ICW2, ICW3, ICW4 in turn after ICW1: ICW2 bits 7-3 vector base; ICW3
//            cascade (no slave here); ICW4 0 upm (8086), 1 aeoi (automatic EOI)
//  +1   rw   OCW1: IMR, bit n set masks IRQn
//  +0   w    OCW2 (bits 4-3 = 00): bits 7-5 r sl eoi, 2-0 level:
//            001 non-specific EOI, 011 specific EOI, 101 rotate on non-specific EOI,
//            111 rotate on specific EOI, 110 set priority, 100/000 rotate in AEOI on/off
//  +0   w    OCW3 (bits 4-3 = 01): 1-0 rr ris (10 read IRR, 11 read ISR), 2 p (poll),
//            6-5 esmm smm (11 special mask mode on, 10 off)
//  +0   r    IRR or ISR as OCW3 selected (IRR after ICW1); after a poll command,
//            bit 7 set when a request was taken, bits 2-0 its level
//
// The chip starts as the PC BIOS leaves it: vectors 08h-0Fh, edge triggered,
// normal EOI, IMR BCh (timer, keyboard and diskette enabled). Edge triggered: a
// rising edge on a line latches its IRR bit, which stays set until acknowledged
// even if the line falls again.
#include <cstdint>
#include <optional>

namespace pc {

class Pic8259 {
 public:
  std::uint8_t read(std::uint8_t offset);
  void write(std::uint8_t offset, std::uint8_t value);

  // Input line IRQn (0-7).
  void set_irq(int line, bool level);
  // IRQn is requested (its IRR bit is set), masked or not.
  bool request_pending(int line) const;

  // Some unmasked request is waiting (a cheap test before pending_vector).
  bool any_unmasked_request() const { return (requests() & ~imr_) != 0; }

  // Vector of the highest-priority unmasked request above everything in service.
  std::optional<std::uint8_t> pending_vector() const;
  // The processor's interrupt acknowledge: moves that request from IRR to ISR
  // (not in AEOI mode) and returns its vector. With nothing pending the chip
  // answers IRQ7's vector and sets nothing in service, as the real one does.
  std::uint8_t acknowledge();

 private:
  enum class InitStep { icw2, icw3, icw4, done };

  void icw1(std::uint8_t value);
  void ocw2(std::uint8_t value);
  void ocw3(std::uint8_t value);
  std::uint8_t requests() const { return ltim_ ? lines_ : irr_; }
  std::optional<int> pending_level() const;
  std::optional<int> highest_in_service() const;
  void take(int level);

  std::uint8_t irr_ = 0;
  std::uint8_t isr_ = 0;
  std::uint8_t imr_ = 0xBC;
  std::uint8_t lines_ = 0;  // current input levels, for edge detection
  std::uint8_t vector_base_ = 0x08;
  int lowest_priority_ = 7;
  InitStep init_step_ = InitStep::done;
  bool sngl_ = true;
  bool ic4_ = true;
  bool ltim_ = false;
  bool aeoi_ = false;
  bool rotate_in_aeoi_ = false;
  bool smm_ = false;
  bool read_isr_ = false;
  bool poll_ = false;
};

}  // namespace pc
