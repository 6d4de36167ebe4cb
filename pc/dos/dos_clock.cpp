// INT 21h 2Ah-2Dh: the date DOS keeps and the time of day, which is the BIOS
// tick count at 0040:006C. The date moves on when DOS sees the BIOS's midnight
// flag, as DOS did; a PC without a clock card boots on 1 January 1980, one
// with a card (MachineConfig::start_time) on the card's date.
#include <algorithm>

#include "pc/bios/bios_data.h"
#include "pc/dos/dos.h"

namespace pc {

namespace {

// The timer's input clock over its 65536 counts: ticks per hour * 100 as exact integers.
constexpr std::uint64_t kTimerHz = 1193180;
constexpr std::uint64_t kCountsPerTick = 65536;
constexpr std::uint64_t kHundredthsPerDay = 24ull * 60 * 60 * 100;

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// 0 Sunday; 1 January 1980 was a Tuesday.
int day_of_week(int year, int month, int day) {
  long days = 0;
  for (int y = 1980; y < year; ++y) days += leap(y) ? 366 : 365;
  for (int m = 1; m < month; ++m) days += days_in_month(year, m);
  days += day - 1;
  return static_cast<int>((days + 2) % 7);
}

}  // namespace

void Dos::clock_call(Registers& r) {
  Memory& mem = m_.memory();
  const std::uint32_t count_at = bda::base + bda::timer_count;
  // Days passed since the last look: DOS takes the midnight flag as one day.
  if (mem.read8(bda::base + bda::timer_rollover) != 0) {
    mem.write8(bda::base + bda::timer_rollover, 0);
    if (++day_ > days_in_month(year_, month_)) {
      day_ = 1;
      if (++month_ > 12) {
        month_ = 1;
        ++year_;
      }
    }
  }
  switch (r.ah()) {
    case 0x2A:  // get date
      r.cx = year_;
      r.set_dh(month_);
      r.set_dl(day_);
      r.set_al(static_cast<std::uint8_t>(day_of_week(year_, month_, day_)));
      return;
    case 0x2B: {  // set date: 1980 to 2099
      const int year = r.cx, month = r.dh(), day = r.dl();
      if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1 ||
          day > days_in_month(year, month)) {
        r.set_al(0xFF);
        return;
      }
      year_ = static_cast<std::uint16_t>(year);
      month_ = static_cast<std::uint8_t>(month);
      day_ = static_cast<std::uint8_t>(day);
      r.set_al(0);
      return;
    }
    case 0x2C: {  // get time
      const std::uint64_t ticks = mem.read32(count_at);
      const std::uint64_t hundredths = ticks * kCountsPerTick * 100 / kTimerHz % kHundredthsPerDay;
      r.set_ch(static_cast<std::uint8_t>(hundredths / 360000));
      r.set_cl(static_cast<std::uint8_t>(hundredths / 6000 % 60));
      r.set_dh(static_cast<std::uint8_t>(hundredths / 100 % 60));
      r.set_dl(static_cast<std::uint8_t>(hundredths % 100));
      return;
    }
    case 0x2D: {  // set time
      if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) {
        r.set_al(0xFF);
        return;
      }
      const std::uint64_t hundredths = ((r.ch() * 60ull + r.cl()) * 60 + r.dh()) * 100 + r.dl();
      // Rounded up, so that reading the time at once gives what was set.
      const std::uint64_t ticks =
          (hundredths * kTimerHz + kCountsPerTick * 100 - 1) / (kCountsPerTick * 100);
      mem.write32(count_at, static_cast<std::uint32_t>(
                                std::min<std::uint64_t>(ticks, bda::ticks_per_day - 1)));
      r.set_al(0);
      return;
    }
    default:
      return;
  }
}

}  // namespace pc
