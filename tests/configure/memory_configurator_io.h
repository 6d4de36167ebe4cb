/*
 * Stands in for the disk and the screen while a configurator runs. Tests fill files_ through
 * put_file; the program then opens one entry as the executable, and reads, writes and truncation
 * act directly on that entry's bytes through open_. Printed text and the list of writes pile up
 * for the test to look at afterwards. Any use of the executable before open_executable or after
 * close_executable throws.
 */
#pragma once
// ConfiguratorIo over files held in memory, with faults to inject. Names are
// compared without case, as DOS does.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "configure/configurator_io.h"

namespace configure::testing {

struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  bool read_only = false;
};

struct WriteRecord {
  std::uint32_t offset;
  std::size_t length;
};

class MemoryConfiguratorIo : public ConfiguratorIo {
 public:
  void put_file(std::string_view name, std::string_view text, bool read_only = false) {
    files_[key(name)] = MemoryFile{{text.begin(), text.end()}, read_only};
  }
  void put_file(std::string_view name, std::vector<std::uint8_t> bytes, bool read_only = false) {
    files_[key(name)] = MemoryFile{std::move(bytes), read_only};
  }
  const std::vector<std::uint8_t>& file(std::string_view name) const {
    return files_.at(key(name)).bytes;
  }

  // Faults: the next `failing_writes` writes store only `bytes_kept_by_failing_write`
  // bytes and report failure; closing reports failure when `fail_close` is set.
  int failing_writes = 0;
  // An upper limit: with 100 here, a failing write of 920 bytes stores the first 100, and one of
  // 50 stores them all but still reports failure.
  std::size_t bytes_kept_by_failing_write = 0;
  bool fail_close = false;

  std::string output;
  std::vector<WriteRecord> writes;
  bool executable_open() const { return open_ != nullptr; }

  std::optional<std::string> read_text_file(std::string_view name) override {
    auto it = files_.find(key(name));
    if (it == files_.end()) return std::nullopt;
    return std::string(it->second.bytes.begin(), it->second.bytes.end());
  }

  bool open_executable(std::string_view name) override {
    auto it = files_.find(key(name));
    // A missing file and a read-only one look the same to the caller, and open_ is left as it was.
    if (it == files_.end() || it->second.read_only) return false;
    open_ = &it->second.bytes;
    return true;
  }

  std::uint32_t executable_size() override { return static_cast<std::uint32_t>(open().size()); }

  std::size_t read_executable(std::uint32_t offset, std::span<std::uint8_t> buffer) override {
    const std::vector<std::uint8_t>& bytes = open();
    // Without this check the subtraction below would wrap around for an offset past the end.
    if (offset >= bytes.size()) return 0;
    std::size_t count = std::min(buffer.size(), bytes.size() - offset);
    std::copy_n(bytes.begin() + offset, count, buffer.begin());
    return count;
  }

  bool write_executable(std::uint32_t offset, std::span<const std::uint8_t> data) override {
    std::vector<std::uint8_t>& bytes = open();
    bool fail = failing_writes > 0;
    if (fail) --failing_writes;
    std::size_t count = fail ? std::min(bytes_kept_by_failing_write, data.size()) : data.size();
    // Records the bytes stored, not the bytes asked for, so a failing write shows its shortened
    // length, which may be 0.
    writes.push_back({offset, count});
    // Returns before the resize, so a write that stores nothing does not lengthen the file even
    // when its offset lies past the end.
    if (count == 0) return !fail;
    if (offset + count > bytes.size()) bytes.resize(offset + count, 0);
    std::copy_n(data.begin(), count, bytes.begin() + offset);
    return !fail;
  }

  bool truncate_executable(std::uint32_t size) override {
    open().resize(size);
    return true;
  }

  bool close_executable() override {
    // Called only for its check: closing with nothing open throws.
    open();
    // Cleared before the result is chosen, so executable_open() is false even after a close that
    // reports failure.
    open_ = nullptr;
    return !fail_close;
  }

  void print(std::string_view text) override { output += text; }

 private:
  static std::string key(std::string_view name) {
    std::string upper(name);
    // The character goes through unsigned char because std::toupper is undefined for negative
    // values other than EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
  }
  std::vector<std::uint8_t>& open() {
    if (open_ == nullptr) throw std::logic_error("executable used while not open");
    return *open_;
  }

  std::map<std::string, MemoryFile> files_;
  // Points into a files_ entry. Map entries stay where they are when others are added, so putting
  // another file does not break it.
  std::vector<std::uint8_t>* open_ = nullptr;
};

}  // namespace configure::testing
