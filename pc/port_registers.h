#pragma once
// The PC's chips as a program addresses them through the port bus: the 8250
// UART's register offsets and bits (the register map is in
// pc/devices/uart8250.h) and the 8259's ports and end-of-interrupt command.
// Devices, the BIOS and the suite's programs all name them from here.
#include <cstdint>

namespace pc {

struct Uart8250Registers {
  // Register offsets.
  static constexpr std::uint8_t rbr = 0, thr = 0, dll = 0, ier = 1, dlm = 1, iir = 2, lcr = 3,
                                mcr = 4, lsr = 5, msr = 6, scr = 7;
  // IER.
  static constexpr std::uint8_t ier_erbfi = 0x01, ier_etbei = 0x02, ier_elsi = 0x04,
                                ier_edssi = 0x08;
  // IIR.
  static constexpr std::uint8_t iir_none = 0x01, iir_line_status = 0x06, iir_received_data = 0x04,
                                iir_thre = 0x02, iir_modem_status = 0x00;
  // LCR.
  static constexpr std::uint8_t lcr_stb = 0x04, lcr_pen = 0x08, lcr_eps = 0x10, lcr_stick = 0x20,
                                lcr_break = 0x40, lcr_dlab = 0x80;
  // MCR.
  static constexpr std::uint8_t mcr_dtr = 0x01, mcr_rts = 0x02, mcr_out1 = 0x04, mcr_out2 = 0x08,
                                mcr_loop = 0x10;
  // LSR.
  static constexpr std::uint8_t lsr_dr = 0x01, lsr_oe = 0x02, lsr_pe = 0x04, lsr_fe = 0x08,
                                lsr_bi = 0x10, lsr_thre = 0x20, lsr_temt = 0x40;
  // MSR.
  static constexpr std::uint8_t msr_dcts = 0x01, msr_ddsr = 0x02, msr_teri = 0x04, msr_ddcd = 0x08,
                                msr_cts = 0x10, msr_dsr = 0x20, msr_ri = 0x40, msr_dcd = 0x80;
};

struct Pic8259Registers {
  static constexpr std::uint16_t command_port = 0x20, mask_port = 0x21;  // OCW2/OCW3, OCW1 (IMR)
  static constexpr std::uint8_t non_specific_eoi = 0x20;
};

}  // namespace pc
