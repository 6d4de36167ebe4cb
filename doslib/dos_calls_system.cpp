// The vector table, the clock and staying resident, which every DOS has but 31h
// (DOS 1 keeps a program resident through INT 27h).
#include "doslib/dos_calls.h"

namespace doslib {

void DosCalls::set_vector(std::uint8_t number, pc::FarPtr handler) {
  pc::Registers r = registers(handler.segment);
  r.ax = static_cast<std::uint16_t>(0x2500 | number);  // vector AL to DS:DX
  r.dx = handler.offset;
  call(r);
}

Date DosCalls::date() {
  pc::Registers r = m_.registers();
  r.ax = 0x2A00;  // -> CX year, DH month, DL day, AL weekday
  call(r);
  return {r.cx, r.dh(), r.dl(), r.al()};
}

bool DosCalls::set_date(const Date& date) {
  pc::Registers r = m_.registers();
  r.ax = 0x2B00;
  r.cx = date.year;
  r.set_dh(date.month);
  r.set_dl(date.day);
  call(r);
  return r.al() == 0;
}

TimeOfDay DosCalls::time() {
  pc::Registers r = m_.registers();
  r.ax = 0x2C00;  // -> CH hour, CL minute, DH second, DL hundredths
  call(r);
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

bool DosCalls::set_time(const TimeOfDay& time) {
  pc::Registers r = m_.registers();
  r.ax = 0x2D00;
  r.set_ch(time.hour);
  r.set_cl(time.minute);
  r.set_dh(time.second);
  r.set_dl(time.hundredths);
  call(r);
  return r.al() == 0;
}

void DosCalls::stay_resident(std::uint16_t paragraphs, std::uint8_t exit_code) {
  pc::Registers r = m_.registers();
  r.ax = static_cast<std::uint16_t>(0x3100 | exit_code);
  r.dx = paragraphs;
  call(r);
}

}  // namespace doslib
