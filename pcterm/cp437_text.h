#pragma once
// A far side's text for libvterm in UTF-8 mode, where bytes that are not
// UTF-8 are code page 437 (the art of a bulletin board): valid UTF-8 passes
// as it is, and every other byte becomes the UTF-8 of the code page 437
// glyph it is, so that it shows as that character. A two-byte sequence whose
// character has no glyph of its own in code page 437 is taken as two code
// page 437 bytes as well: CP437 art is full of such pairs (C4h BFh, a line
// and a corner, is U+013F; DBh B2h, a full block and a dark shade, U+06F2),
// while Latin-1 letters and the Greek letters of code page 437 come through
// as text. A sequence split between calls waits for its end.
#include <string>
#include <string_view>

namespace pcterm {

class Cp437Text {
 public:
  // Appends what libvterm is to be fed for these bytes.
  void convert(std::string_view bytes, std::string& out);
  // The bytes of an unfinished sequence, as code page 437.
  void flush(std::string& out);

 private:
  void take(unsigned char byte, std::string& out);
  std::string pending_;
  std::size_t needed_ = 0;  // bytes the pending sequence still lacks
};

}  // namespace pcterm
