#include "pc/bios/bios.h"

#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace pc::bios {

void install(Machine& m) {
  Memory& mem = m.memory();
  // Every vector first points at an IRET, as the ROM leaves unused ones.
  FarPtr iret = m.add_handler(layout::bios_segment, [](Registers&) {});
  for (int v = 0; v < 256; ++v) m.set_vector(static_cast<std::uint8_t>(v), iret);

  mem.write16(bda::base + bda::com_ports, 0x3F8);
  mem.write16(bda::base + bda::com_ports + 2, 0x2F8);
  bool mono = m.config().video == VideoAdapter::mda;
  // Two serial ports, initial video 80x25 colour (10b) or monochrome (11b), one diskette.
  mem.write16(bda::base + bda::equipment,
              static_cast<std::uint16_t>(0x0401 | (mono ? 0x30 : 0x20)));
  mem.write16(bda::base + bda::memory_kb, 640);
  mem.write16(bda::base + bda::kbd_head, bda::kbd_buffer);
  mem.write16(bda::base + bda::kbd_tail, bda::kbd_buffer);
  mem.write16(bda::base + bda::kbd_start, bda::kbd_buffer);
  mem.write16(bda::base + bda::kbd_end, bda::kbd_buffer + 32);

  // The time of day as ticks since midnight: 1193180 / 65536 a second.
  if (const auto& t = m.config().start_time) {
    const std::uint64_t seconds = t->hour * 3600ull + t->minute * 60ull + t->second;
    mem.write32(bda::base + bda::timer_count,
                static_cast<std::uint32_t>(seconds * 1193180 / 65536));
  }

  std::string date = m.config().rom_date;
  date.resize(8, ' ');
  mem.write_block(FarPtr{layout::bios_segment, layout::rom_date_offset}.linear(), date.data(), 8);
  mem.write8(FarPtr{layout::bios_segment, 0xFFFE}.linear(), 0xFF);  // model byte: PC

  auto polling = std::make_shared<ClockPolling>();
  install_timer(m, polling);
  install_keyboard(m, polling);
  install_video(m);
  install_serial(m);
  install_print_screen(m);
  install_idle_call(m, polling);

  m.set_vector(0x11, m.add_handler(layout::bios_segment, [&m](Registers& r) {
    r.ax = m.memory().read16(bda::base + bda::equipment);
  }));
  m.set_vector(0x12, m.add_handler(layout::bios_segment, [&m](Registers& r) {
    r.ax = m.memory().read16(bda::base + bda::memory_kb);
  }));
  set_video_mode(m, mono ? 7 : 3);
}

}  // namespace pc::bios
