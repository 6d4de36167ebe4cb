/*
 * Turns a ProgramImage into file bytes and back: a 32-byte header, then the data, whose length the
 * header carries. Decoding refuses data longer than FFF0h bytes.
 */
#include "pc/program_image.h"

#include <cstring>

namespace pc {

std::vector<std::uint8_t> encode_program_image(const ProgramImage& image) {
  ProgramImageHeader h{};
  h.magic = kProgramImageMagic;
  h.program_name.assign(image.program_name);
  h.code_paragraphs = image.code_paragraphs;
  h.extra_paragraphs = image.extra_paragraphs;
  h.data_length = static_cast<std::uint32_t>(image.data.size());
  std::vector<std::uint8_t> out(sizeof h + image.data.size());
  std::memcpy(out.data(), &h, sizeof h);
  // An empty vector may give a null data(), which memcpy must not receive even for zero bytes.
  if (!image.data.empty()) std::memcpy(out.data() + sizeof h, image.data.data(), image.data.size());
  return out;
}

std::optional<ProgramImage> decode_program_image(const std::vector<std::uint8_t>& bytes) {
  // Must come first: it keeps the subtraction in the length test below from wrapping round.
  if (bytes.size() < sizeof(ProgramImageHeader)) return std::nullopt;
  ProgramImageHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (h.magic != kProgramImageMagic) return std::nullopt;
  std::uint32_t length = h.data_length;
  // A 40-byte file has 8 bytes after the header, so a length of 8 passes and 9 is refused.
  if (length > bytes.size() - sizeof h || length > 0xFFF0) return std::nullopt;
  ProgramImage image;
  image.program_name = std::string(h.program_name.view());
  image.code_paragraphs = h.code_paragraphs;
  image.extra_paragraphs = h.extra_paragraphs;
  image.data.assign(bytes.begin() + sizeof h, bytes.begin() + sizeof h + length);
  return image;
}

}  // namespace pc
