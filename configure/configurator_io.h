#pragma once
// What a configurator needs from its platform: the configuration text, one
// executable opened for reading and writing, and a place for its message.
// Offsets are 32-bit positions from the executable's first byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace configure {

class ConfiguratorIo {
 public:
  virtual ~ConfiguratorIo() = default;

  // The whole file by its bare name, or nullopt when it cannot be opened.
  virtual std::optional<std::string> read_text_file(std::string_view name) = 0;

  // Opens the executable for reading and writing, without text conversion.
  // False when it is missing or cannot be written.
  virtual bool open_executable(std::string_view name) = 0;
  virtual std::uint32_t executable_size() = 0;
  // Reads up to buffer.size() bytes at the offset; returns how many were read.
  virtual std::size_t read_executable(std::uint32_t offset, std::span<std::uint8_t> buffer) = 0;
  // Positions at the offset and writes the bytes; false unless all were written.
  virtual bool write_executable(std::uint32_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Cuts the executable back to the size; false on failure.
  virtual bool truncate_executable(std::uint32_t size) = 0;
  virtual bool close_executable() = 0;

  // Writes text to the standard output as it is (messages carry their CR LF).
  virtual void print(std::string_view text) = 0;
};

}  // namespace configure
