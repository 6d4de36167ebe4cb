/*
 * Carries out DOS file operations on the host with POSIX calls, made relative to an open folder
 * descriptor and returning errno values. A caller first turns a DOS name into a host name through
 * the folder's listing, then passes that host name to the calls that inspect, open, create, remove
 * or rename. Opening yields an owned descriptor, and the free functions at the end work on that
 * descriptor with explicit offsets, so the DOS file position stays with the caller. Names are
 * looked up afresh on each call, because host programs may change the folder at any time.
 */
#include "pc/dos/dos_files_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace pc::dos_host {

namespace {

// O_NONBLOCK keeps the open from hanging if the name has meanwhile become a FIFO, and O_NOCTTY
// keeps a terminal from becoming the controlling one; fstat then rejects both.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::uint64_t kLargestFile = 0xFFFFFFFF;

std::uint16_t dos_date(const std::tm& t) {
  if (t.tm_year < 80) return (1 << 5) | 1;  // before 1980 DOS can only say 1 January 1980
  // tm_mon counts from 0, hence the + 1. 15 March 1994 gives 14 << 9 | 3 << 5 | 15 = 0x1C6F.
  return static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

std::uint16_t dos_time(const std::tm& t) {
  // Seconds are halved to fit five bits, so odd ones round down: 13:45:31 gives 13 << 11 | 45 << 5
  // | 15 = 0x6DAF.
  return static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

FileInfo info_from(const struct stat& st, bool read_only) {
  FileInfo info;
  info.size = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  std::tm local{};
  time_t mtime = st.st_mtime;
  localtime_r(&mtime, &local);
  info.date = dos_date(local);
  info.time = dos_time(local);
  info.read_only = read_only;
  return info;
}

// A read-only file is one nobody may write, or one this user may not; checked
// on the bits, so that root sees the same read-only files as anyone.
bool read_only_at(int dir, const char* name, const struct stat& st) {
  if ((st.st_mode & kWriteBits) == 0) return true;
  // Only a refusal counts as read-only; another failure, such as a name that has just vanished, is
  // left for the following call to report.
  return faccessat(dir, name, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS);
}

bool regular_at(int dir, const std::string& name, struct stat* st) {
  return fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st->st_mode);
}

// Opens a name already checked to be a regular file, and checks it again
// through the descriptor (the folder may change in between).
Result<Fd> open_checked(int dir, const std::string& name, int flags) {
  Fd fd(openat(dir, name.c_str(), flags | kOpenFlags, 0666));
  if (!fd) return {Fd{}, errno};
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {Fd{}, EACCES};
  // DOS positions are 32 bits: a larger file could not be addressed whole.
  if (st.st_size > static_cast<off_t>(kLargestFile)) return {Fd{}, EFBIG};
  return {std::move(fd), 0};
}

}  // namespace

Fd& Fd::operator=(Fd&& o) noexcept {
  // Without this test a self-move would close the descriptor and keep its stale number.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<Folder> Folder::open(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return std::nullopt;
  return Folder(std::move(dir));
}

std::vector<Entry> Folder::list() const {
  std::vector<Entry> entries;
  // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is used
  // to keep dir_ open for later calls.
  int copy = dup(dir_.get());
  if (copy < 0) return entries;
  DIR* d = fdopendir(copy);
  if (!d) {
    ::close(copy);
    return entries;
  }
  rewinddir(d);  // the copy shares its position with the folder's descriptor
  while (dirent* e = readdir(d)) {
    auto name = dos_names::from_host(e->d_name);
    if (!name) continue;
    struct stat st {};
    Entry entry{e->d_name, *name, regular_at(dir_.get(), e->d_name, &st)};
    entries.push_back(std::move(entry));
  }
  closedir(d);
  // Per DOS name, the exact upper-case host name first, then host names in order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.name != b.name) return a.name < b.name;
    bool a_exact = a.host_name == a.name.text(), b_exact = b.host_name == b.name.text();
    if (a_exact != b_exact) return a_exact;
    return a.host_name < b.host_name;
  });
  // unique keeps the first of each run, so the sort order picks the survivor: of Foo.txt and
  // foo.txt, Foo.txt stays.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Entry& a, const Entry& b) { return a.name == b.name; }),
                entries.end());
  return entries;
}

// Searching the list, not the host directly, makes a DOS name resolve to the same host file that a
// listing shows.
std::optional<Entry> Folder::find(const dos_names::FileName& name) const {
  for (Entry& e : list()) {
    if (e.name == name) return std::move(e);
  }
  return std::nullopt;
}

std::optional<FileInfo> Folder::info(const std::string& host_name) const {
  struct stat st {};
  if (!regular_at(dir_.get(), host_name, &st)) return std::nullopt;
  return info_from(st, read_only_at(dir_.get(), host_name.c_str(), st));
}

Result<Fd> Folder::open_file(const std::string& host_name, bool for_writing) const {
  struct stat st {};
  if (!regular_at(dir_.get(), host_name, &st)) return {Fd{}, ENOENT};
  if (for_writing && read_only_at(dir_.get(), host_name.c_str(), st)) return {Fd{}, EACCES};
  return open_checked(dir_.get(), host_name, for_writing ? O_RDWR : O_RDONLY);
}

Result<Fd> Folder::create_file(const std::string& host_name, bool truncate) const {
  // O_EXCL turns a name that appeared since the caller's lookup into EEXIST instead of opening
  // that file.
  if (!truncate) return open_checked(dir_.get(), host_name, O_RDWR | O_CREAT | O_EXCL);
  struct stat st {};
  if (!regular_at(dir_.get(), host_name, &st)) return {Fd{}, EACCES};
  if (read_only_at(dir_.get(), host_name.c_str(), st)) return {Fd{}, EACCES};
  return open_checked(dir_.get(), host_name, O_RDWR | O_TRUNC);
}

// Unlinking depends on the folder's permissions, not the file's, so a read-only file is not
// refused here; delete_file checks that beforehand.
int Folder::remove(const std::string& host_name) const {
  struct stat st {};
  if (!regular_at(dir_.get(), host_name, &st)) return ENOENT;
  return unlinkat(dir_.get(), host_name.c_str(), 0) == 0 ? 0 : errno;
}

int Folder::rename(const std::string& from, const std::string& to) const {
  if (renameat2(dir_.get(), from.c_str(), dir_.get(), to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: a hard link cannot replace either.
  if (linkat(dir_.get(), from.c_str(), dir_.get(), to.c_str(), 0) == 0) {
    // The old name goes only after the new link exists, so a failed link leaves the file under its
    // old name.
    unlinkat(dir_.get(), from.c_str(), 0);
    return 0;
  }
  return errno;
}

int Folder::set_read_only(const std::string& host_name, bool read_only) const {
  // Read access is enough for fchmod, and a file without write permission could not be opened
  // otherwise to get it back.
  auto fd = open_checked(dir_.get(), host_name, O_RDONLY);
  if (!fd) return fd.error;
  return dos_host::set_read_only(fd.value.get(), read_only);
}

std::optional<FileInfo> info_of(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  // With no name to test access by, only the mode bits count; Folder::info can call a file
  // read-only that this does not.
  return info_from(st, (st.st_mode & kWriteBits) == 0);
}

int set_read_only(int fd, bool read_only) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  mode_t mode = st.st_mode & 07777;
  // Clearing read-only restores the owner's bit alone: 0664 becomes 0444, then 0644.
  mode = read_only ? (mode & ~kWriteBits) : (mode | S_IWUSR);
  return fchmod(fd, mode) == 0 ? 0 : errno;
}

long read_at(int fd, std::uint32_t offset, std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n =
        pread(fd, out + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // An error after some bytes have moved returns the partial count, so the caller can advance
    // its position correctly.
    if (n < 0) return done ? static_cast<long>(done) : -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

// At offset 0xFFFFFFF0 a request for 32 bytes is cut to 15.
long write_at(int fd, std::uint32_t offset, const std::uint8_t* in, std::size_t count) {
  // The file never grows past what a 32-bit position reaches: the rest is not
  // written, as on a full disk.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, kLargestFile - offset));
  std::size_t done = 0;
  while (done < count) {
    ssize_t n =
        pwrite(fd, in + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero progress ends the loop too, since retrying it could spin forever.
    if (n <= 0) return done ? static_cast<long>(done) : -1;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

int resize(int fd, std::uint32_t size) {
  return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

}  // namespace pc::dos_host
