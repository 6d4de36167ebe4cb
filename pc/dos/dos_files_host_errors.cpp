// The host's disk errors as DOS critical errors: a read-only file system (or a
// drive folder nobody may write) is a write-protected disk, EIO a read or
// write fault. Other host errors (a full file system among them) stay the
// function's own failure.
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "pc/dos/dos_files_impl.h"

namespace pc {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

std::optional<DiskFault> disk_fault_of(int host_errno, bool writing) {
  switch (host_errno) {
    case EROFS:
      return DiskFault::write_protect;
    case EIO:
      return writing ? DiskFault::write_fault : DiskFault::read_fault;
    default:
      return std::nullopt;
  }
}

// Checked on the bits, as read-only files are: root sees the same
// write-protected drive as anyone.
bool folder_read_only(const std::filesystem::path& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && (st.st_mode & kWriteBits) == 0;
}

}  // namespace

void DosFiles::inject_host_error(int drive, int host_errno, int calls) {
  if (calls <= 0) {
    impl_->host_errors.erase(drive);
    return;
  }
  impl_->host_errors[drive] = {host_errno, calls};
}

DosFiles::Impl::Outcome DosFiles::Impl::host_call(const Registers& r, int drive, Access access,
                                                  Area area, const std::function<int()>& call,
                                                  int* error) {
  const bool writing = access == Access::write;
  for (;;) {
    int e = 0;
    if (auto it = host_errors.find(drive); it != host_errors.end()) {
      e = it->second.error;
      if (--it->second.calls <= 0) host_errors.erase(it);
    } else if (writing && folder_read_only(files.drive_folder(drive))) {
      e = EROFS;
    } else {
      e = call();
    }
    *error = e;
    const std::optional<DiskFault> fault = disk_fault_of(e, writing);
    if (!fault) return Outcome::proceed;
    const Outcome outcome = critical_error(r, drive, access, area, *fault);
    if (outcome != Outcome::proceed) return outcome;
  }
}

}  // namespace pc
