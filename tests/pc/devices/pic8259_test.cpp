/*
 * Drives an 8259 interrupt controller through its two register offsets and its request lines, and
 * checks which vector it offers. A request is latched in IRR, moves into service when it is
 * acknowledged, and blocks its own and lower levels until an end-of-interrupt command. Offset 0
 * takes commands and returns the register last selected, while offset 1 holds the mask once
 * initialisation is over. Tests that do not initialise the controller rely on its starting state,
 * with mask BCh and vector base 08h.
 */
#include "pc/devices/pic8259.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

std::uint8_t irr(Pic8259& pic) {
  pic.write(0, 0x0A);
  return pic.read(0);
}

std::uint8_t isr(Pic8259& pic) {
  pic.write(0, 0x0B);
  return pic.read(0);
}

// The line drops again at once, so in edge mode the request lives on only in the latch, and a
// second call makes a new edge.
void raise(Pic8259& pic, int line) {
  pic.set_irq(line, true);
  pic.set_irq(line, false);
}

TEST(Pic8259, StartsAsThePcBiosLeavesIt) {
  Pic8259 pic;
  EXPECT_EQ(pic.read(1), 0xBC);
  EXPECT_FALSE(pic.pending_vector());
  raise(pic, 0);
  EXPECT_EQ(pic.pending_vector(), 0x08);
  EXPECT_EQ(irr(pic), 0x01);
  EXPECT_EQ(pic.acknowledge(), 0x08);
  EXPECT_EQ(irr(pic), 0x00);
  EXPECT_EQ(isr(pic), 0x01);
  EXPECT_FALSE(pic.pending_vector());
  pic.write(0, 0x20);
  EXPECT_EQ(isr(pic), 0x00);
}

TEST(Pic8259, RisingEdgeLatchesTheRequest) {
  Pic8259 pic;
  pic.set_irq(1, true);
  EXPECT_TRUE(pic.request_pending(1));
  EXPECT_EQ(pic.acknowledge(), 0x09);
  pic.write(0, 0x20);
  EXPECT_FALSE(pic.pending_vector());  // still high: no new edge
  pic.set_irq(1, true);
  EXPECT_FALSE(pic.request_pending(1));
  pic.set_irq(1, false);
  pic.set_irq(1, true);
  EXPECT_EQ(pic.pending_vector(), 0x09);
}

TEST(Pic8259, MaskedRequestWaitsInIrrUntilUnmasked) {
  Pic8259 pic;
  raise(pic, 4);
  EXPECT_TRUE(pic.request_pending(4));
  EXPECT_FALSE(pic.pending_vector());
  pic.write(1, 0xBC & ~0x10);
  EXPECT_EQ(pic.read(1), 0xAC);
  EXPECT_EQ(pic.pending_vector(), 0x0C);
  pic.write(1, 0xFF);
  EXPECT_FALSE(pic.pending_vector());
}

TEST(Pic8259, HigherPriorityNestsAndNonSpecificEoiEndsTheHighest) {
  Pic8259 pic;
  pic.write(1, 0x00);
  raise(pic, 4);
  raise(pic, 3);
  EXPECT_EQ(pic.acknowledge(), 0x0B);
  EXPECT_FALSE(pic.pending_vector());  // IRQ4 is below IRQ3 in service
  raise(pic, 0);
  EXPECT_EQ(pic.acknowledge(), 0x08);
  // 09h is IRQ0 and IRQ3 in service together. The plain EOI clears the higher of the two, IRQ0,
  // and leaves 08h; IRQ4 gets through only after the second EOI ends IRQ3.
  EXPECT_EQ(isr(pic), 0x09);
  pic.write(0, 0x20);
  EXPECT_EQ(isr(pic), 0x08);
  EXPECT_FALSE(pic.pending_vector());
  pic.write(0, 0x20);
  EXPECT_EQ(pic.pending_vector(), 0x0C);
}

TEST(Pic8259, SpecificEoiEndsTheNamedLevel) {
  Pic8259 pic;
  pic.write(1, 0x00);
  raise(pic, 4);
  pic.acknowledge();
  raise(pic, 3);
  pic.acknowledge();
  EXPECT_EQ(isr(pic), 0x18);
  // 64h names level 4, so IRQ4 ends although IRQ3, which ranks higher, is still in service. A
  // plain EOI would have ended IRQ3 here.
  pic.write(0, 0x64);
  EXPECT_EQ(isr(pic), 0x08);
  pic.write(0, 0x63);
  EXPECT_EQ(isr(pic), 0x00);
}

TEST(Pic8259, InitialisationSetsTheVectorBaseAndClearsState) {
  struct Case {
    std::uint8_t icw1;
    std::vector<std::uint8_t> rest;  // ICW2, then ICW3 and ICW4 when ICW1 asks for them
  };
  // Bit 0 of ICW1 asks for ICW4, and bit 1 means a single controller without ICW3. So 13h is
  // followed by two bytes, 11h by three and 12h by one; a wrong count would leave the later mask
  // write taken as an initialisation word.
  for (const Case& c :
       {Case{0x13, {0x50, 0x09}}, Case{0x11, {0x50, 0x04, 0x01}}, Case{0x12, {0x50}}}) {
    Pic8259 pic;
    raise(pic, 0);
    pic.acknowledge();
    raise(pic, 1);
    pic.write(0, c.icw1);
    raise(pic, 4);
    EXPECT_FALSE(pic.pending_vector()) << "during initialisation";
    for (std::uint8_t v : c.rest) pic.write(1, v);
    EXPECT_EQ(isr(pic), 0x00);
    EXPECT_EQ(irr(pic), 0x10);  // only the request made since ICW1
    EXPECT_EQ(pic.read(1), 0x00);
    // The vector is the new base plus the line: 50h + 4 = 54h. Initialisation has also cleared the
    // mask, or IRQ4 would still be held back.
    EXPECT_EQ(pic.pending_vector(), 0x54) << int(c.icw1);
    pic.write(1, 0x10);  // back to OCW1
    EXPECT_EQ(pic.read(1), 0x10);
    EXPECT_FALSE(pic.pending_vector());
  }
}

TEST(Pic8259, LevelTriggeredRequestFollowsTheLine) {
  Pic8259 pic;
  // Bit 3 of ICW1 selects level triggering, so a request disappears when its line drops before it
  // is acknowledged.
  pic.write(0, 0x1B);
  pic.write(1, 0x08);
  pic.write(1, 0x01);
  pic.set_irq(5, true);
  EXPECT_EQ(pic.pending_vector(), 0x0D);
  pic.set_irq(5, false);
  EXPECT_FALSE(pic.pending_vector());
  pic.set_irq(5, true);
  EXPECT_EQ(pic.acknowledge(), 0x0D);
  pic.write(0, 0x20);
  EXPECT_EQ(pic.pending_vector(), 0x0D);  // still high: requests again
}

TEST(Pic8259, AutomaticEoiLeavesNothingInService) {
  Pic8259 pic;
  pic.write(0, 0x13);
  pic.write(1, 0x08);
  // Bit 1 of ICW4 turns on automatic EOI. IRQ6 can then be acknowledged right after IRQ3 with no
  // command in between.
  pic.write(1, 0x03);
  raise(pic, 3);
  raise(pic, 6);
  EXPECT_EQ(pic.acknowledge(), 0x0B);
  EXPECT_EQ(isr(pic), 0x00);
  EXPECT_EQ(pic.acknowledge(), 0x0E);
}

TEST(Pic8259, PriorityRotation) {
  Pic8259 pic;
  pic.write(1, 0x00);
  pic.write(0, 0xC3);  // IRQ3 lowest: IRQ4 highest
  raise(pic, 2);
  raise(pic, 5);
  EXPECT_EQ(pic.acknowledge(), 0x0D);
  // The order before this was 4, 5, 6, 7, 0, 1, 2, 3. It becomes 6, 7, 0, 1, 2, 3, 4, 5, so the
  // waiting IRQ2 now beats a new IRQ5.
  pic.write(0, 0xA0);  // rotate on non-specific EOI: IRQ5 becomes lowest
  raise(pic, 5);
  EXPECT_EQ(pic.acknowledge(), 0x0A);
  pic.write(0, 0x20);
  EXPECT_EQ(pic.acknowledge(), 0x0D);
}

TEST(Pic8259, PollCommandTakesTheRequest) {
  Pic8259 pic;
  pic.write(0, 0x0C);
  EXPECT_EQ(pic.read(0), 0x00);
  raise(pic, 1);
  pic.write(0, 0x0C);
  // Bit 7 says that a request was found and the low bits give its level, so IRQ1 reads as 81h. The
  // read also acknowledges it, which puts it in service.
  EXPECT_EQ(pic.read(0), 0x81);
  EXPECT_EQ(isr(pic), 0x02);
}

TEST(Pic8259, AcknowledgeWithNothingPendingIsSpuriousIrq7) {
  Pic8259 pic;
  // The spurious vector is base 08h plus 7. Nothing enters service, so no EOI is owed.
  EXPECT_EQ(pic.acknowledge(), 0x0F);
  EXPECT_EQ(isr(pic), 0x00);
}

TEST(Pic8259, SpecialMaskModeLetsLowerLevelsThrough) {
  Pic8259 pic;
  pic.write(1, 0x00);
  raise(pic, 4);
  pic.acknowledge();
  raise(pic, 5);
  EXPECT_FALSE(pic.pending_vector());
  pic.write(0, 0x68);
  // Masking IRQ4 while it is in service lifts its hold on lower levels in this mode, so IRQ5 gets
  // through.
  pic.write(1, 0x10);
  EXPECT_EQ(pic.pending_vector(), 0x0D);
  pic.write(0, 0x48);  // special mask mode off
  EXPECT_FALSE(pic.pending_vector());
}

}  // namespace
}  // namespace pc
