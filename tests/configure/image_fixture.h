#pragma once
// Executable images for the configurator tests: a header, filler, the settings
// area as the program images carry it, and a tail, so that every byte outside
// the block can be checked after a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "configure/configurator.h"
#include "memory_configurator_io.h"
#include "settings/block_bytes.h"
#include "settings/settings_area.h"

namespace configure::testing {

using Bytes = std::vector<std::uint8_t>;

struct Image {
  Bytes bytes;
  std::uint32_t block_offset;
  std::size_t block_size;
};

// As 251 is prime, the values repeat only after 251 bytes, so bytes moved by a shorter distance do
// not match. Seed 3 gives 3, 10, 17 and so on.
inline Bytes filler(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) % 251);
  return bytes;
}

template <typename Area>
Image make_image(const Area& area) {
  Image image;
  image.bytes = {'M', 'Z'};
  Bytes head = filler(510, 3);
  image.bytes.insert(image.bytes.end(), head.begin(), head.end());
  auto raw = settings::to_bytes(area);
  // Must be worked out before the area is appended: size() is still 512 here, 2 bytes of MZ and
  // 510 of filler, which is where the area starts.
  image.block_offset = static_cast<std::uint32_t>(image.bytes.size() + settings::kBlockOffset);
  image.block_size = sizeof(area.block);
  image.bytes.insert(image.bytes.end(), raw.begin(), raw.end());
  Bytes tail = filler(300, 11);
  image.bytes.insert(image.bytes.end(), tail.begin(), tail.end());
  return image;
}

inline Image modem_image() { return make_image(settings::modem_image_area()); }
inline Image voice_image() { return make_image(settings::voice_image_area()); }

struct RunResult {
  int status;
  std::string output;
  Bytes executable;
  std::vector<WriteRecord> writes;
};

enum class Program { modemcfg, voicecfg };

inline const char* executable_name(Program program) {
  return program == Program::modemcfg ? "ktmodem.exe" : "ktvoice.exe";
}

inline RunResult run_program(Program program, MemoryConfiguratorIo& io) {
  int status = program == Program::modemcfg ? run_modemcfg(io) : run_voicecfg(io);
  RunResult result{status, io.output, {}, io.writes};
  result.executable = io.file(executable_name(program));
  EXPECT_FALSE(io.executable_open()) << "the executable was left open";
  return result;
}

inline RunResult run_with(Program program, const std::string& config, const Bytes& executable) {
  MemoryConfiguratorIo io;
  io.put_file("CONFIG.DWV", config);
  io.put_file(executable_name(program), executable);
  return run_program(program, io);
}

// Everything outside [offset, offset + size) is as it was.
inline void expect_only_block_changed(const Bytes& before, const Bytes& after, std::uint32_t offset,
                                      std::size_t size) {
  ASSERT_GE(after.size(), before.size());
  // The file may grow only if the block reaches past its old end, and then no further than the
  // block's end.
  ASSERT_LE(after.size(), std::max(before.size(), offset + size));
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i >= offset && i < offset + size) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i << " outside the block changed";
  }
}

template <typename Block>
Block block_at(const Bytes& bytes, std::uint32_t offset) {
  return settings::from_bytes<Block>(std::span(bytes).subspan(offset));
}

inline std::string config_line(std::string key, std::string value) {
  // The value starts at column 23, counted from 0: a 7-character key such as CYCLE : gets 16
  // blanks. A key longer than 23 would be cut.
  key.resize(23, ' ');
  return key + value + "\r\n";
}

// A config file and what it changes in the block from the start values.
template <typename Block>
struct BlockCase {
  const char* name;
  std::string config;
  std::function<void(Block&)> expect;
};

// Runs `program` on each case's config against `image`: it says `done`,
// changes no byte outside the block's `block_size`, and writes the `start`
// block with the case's changes.
template <typename Block>
void expect_blocks_written(Program program, std::span<const BlockCase<Block>> cases,
                           const Image& image, const std::string& done, std::size_t block_size,
                           Block (*start)()) {
  for (const BlockCase<Block>& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = run_with(program, c.config, image.bytes);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, done);
    expect_only_block_changed(image.bytes, result.executable, image.block_offset, block_size);
    Block expected = start();
    c.expect(expected);
    EXPECT_EQ(settings::to_bytes(block_at<Block>(result.executable, image.block_offset)),
              settings::to_bytes(expected));
  }
}

}  // namespace configure::testing
