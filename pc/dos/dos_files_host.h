#pragma once
// A drive's host folder as DOS sees it: one flat directory of regular files
// whose names are 8.3 names apart from letter case.
//
// Every access goes through a descriptor of the folder and a single name
// component without a separator, opened with O_NOFOLLOW, so nothing can reach
// outside the folder: links and anything but regular files are never opened.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/dos_files_names.h"

namespace pc::dos_host {

// An owned POSIX descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_ = -1;
};

// What a directory entry tells about a file.
struct FileInfo {
  std::uint32_t size = 0;
  std::uint16_t date = 0;  // DOS format: year-1980 << 9 | month << 5 | day
  std::uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2
  bool read_only = false;
};

struct Entry {
  std::string host_name;
  dos_names::FileName name;
  bool regular = false;  // false: a link, folder or device node; never opened
};

// Result of a host call: the value, or the errno it failed with.
template <typename T>
struct Result {
  T value{};
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

class Folder {
 public:
  // nullopt when the folder cannot be opened.
  static std::optional<Folder> open(const std::filesystem::path& path);

  // Every entry with a DOS name, sorted by it; where two host names differ only
  // in case, the one already in upper case stands for both.
  std::vector<Entry> list() const;
  std::optional<Entry> find(const dos_names::FileName& name) const;

  // Size, time stamp and read-only state of a regular file in the folder.
  std::optional<FileInfo> info(const std::string& host_name) const;

  Result<Fd> open_file(const std::string& host_name, bool for_writing) const;
  // Creates a new file (fails if the name exists) or, with `truncate`, empties an
  // existing regular file.
  Result<Fd> create_file(const std::string& host_name, bool truncate) const;
  int remove(const std::string& host_name) const;
  // Fails with EEXIST rather than replacing an existing new name.
  int rename(const std::string& from, const std::string& to) const;
  // Takes the write permission away (read-only) or gives the owner it back.
  int set_read_only(const std::string& host_name, bool read_only) const;

 private:
  explicit Folder(Fd dir) : dir_(std::move(dir)) {}
  Fd dir_;
};

// Size and time stamp of an open file; read_only as the descriptor allows.
std::optional<FileInfo> info_of(int fd);
int set_read_only(int fd, bool read_only);

// Whole-buffer transfers at an offset; the count moved, or -1 with nothing moved.
long read_at(int fd, std::uint32_t offset, std::uint8_t* out, std::size_t count);
long write_at(int fd, std::uint32_t offset, const std::uint8_t* in, std::size_t count);
int resize(int fd, std::uint32_t size);

}  // namespace pc::dos_host
