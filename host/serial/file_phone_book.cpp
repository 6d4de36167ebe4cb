/*
 * Reads a phone book from disk and turns dialed digits into far ends. load accepts only a small
 * regular file that parses without errors. For a call, ring starts a voice entry's command and
 * gives the ring time, while dial connects the other kinds through answer. Far ends backed by a
 * process or a TCP connection are wrapped so that they appear in the shared calls_ list while they
 * live; wait_fds and readable walk that list for the host loop. The reason for a failure is left
 * in last_failure_.
 */
#include "host/serial/file_phone_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/serial/process_far_end.h"
#include "host/serial/tcp_far_end.h"
#include "pc/line/loopback_far_end.h"

namespace host {

namespace {

// A far end fed by the host, listed with the phone book's calls while it lives
// so that the host loop can wait on its descriptor. The list is shared, so
// either may outlive the other.
template <typename Inner>
class ListedFarEnd : public pc::FarEnd {
 public:
  // id_ is taken through calls_, not the moved-from parameter, so calls_ must stay declared before
  // id_.
  ListedFarEnd(std::unique_ptr<Inner> inner, std::shared_ptr<FilePhoneBook::Calls> calls)
      : inner_(std::move(inner)), calls_(std::move(calls)), id_(calls_->next_id++) {
    // The callbacks capture the inner object's own address, which does not change when this
    // wrapper's owner is moved.
    Inner* far_end = inner_.get();
    calls_->calls[id_] = {[far_end] { return far_end->wait_fds(); },
                          [far_end](int fd) { far_end->readable(fd); }};
  }
  // The entry goes before inner_ is destroyed, so no listed callback is left pointing at a dead
  // far end.
  ~ListedFarEnd() override { calls_->calls.erase(id_); }

  void send(std::span<const std::uint8_t> bytes) override { inner_->send(bytes); }
  std::size_t receive(std::span<std::uint8_t> out) override { return inner_->receive(out); }
  bool alive() override { return inner_->alive(); }
  void hang_up() override { inner_->hang_up(); }
  pc::Nanos next_event(pc::Nanos now) override { return inner_->next_event(now); }
  void poll(pc::Nanos now) override { inner_->poll(now); }
  std::size_t ready() const override { return inner_->ready(); }

 private:
  std::unique_ptr<Inner> inner_;
  std::shared_ptr<FilePhoneBook::Calls> calls_;
  int id_;
};

template <typename Inner>
std::unique_ptr<pc::FarEnd> listed(std::unique_ptr<Inner> inner,
                                   const std::shared_ptr<FilePhoneBook::Calls>& calls) {
  // A far end that could not be started stays null and is not listed, so dial can see the failure.
  if (!inner) return nullptr;
  return std::make_unique<ListedFarEnd<Inner>>(std::move(inner), calls);
}

constexpr std::uint64_t kLargestFileBytes = 1024 * 1024;
constexpr std::size_t kErrorsShown = 20;

// A bad line's text as it can be shown on a terminal: control bytes as <1B>.
std::string shown_escaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up are not taken for negative values below 0x20; they pass
  // unchanged. 0x1B splits into 1 and 11, which gives <1B>.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += '<';
      out += kHex[c >> 4];
      out += kHex[c & 15];
      out += '>';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

FilePhoneBook::FilePhoneBook(PhoneBookFile book, std::filesystem::path working_folder)
    : book_(std::move(book)), working_folder_(std::move(working_folder)) {}

std::unique_ptr<FilePhoneBook> FilePhoneBook::load(const std::filesystem::path& file,
                                                   const std::filesystem::path& working_folder,
                                                   std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "the phone book " + file.string() + " " + why;
    return nullptr;
  };
  // Never blocking on a FIFO or device, and never reading without end.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot read the phone book " + file.string();
    return nullptr;
  }
  struct stat st {};
  std::string text;
  // The open descriptor is examined, not the path, so the file checked is the file read.
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bool fits = regular && static_cast<std::uint64_t>(st.st_size) <= kLargestFileBytes;
  bool read_whole = false;
  if (fits) {
    // The extra byte lets the end of the file be seen. For 100 bytes the buffer holds 101: the
    // read after the hundredth byte returns 0 and the file is whole. Had it grown, byte 101 would
    // fill the buffer and the file would be refused. An empty file still has one byte of room to
    // read into.
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
      ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // Any other read error leaves read_whole false, so the text read so far is refused below.
      if (n < 0) break;
      done += static_cast<std::size_t>(n);
      if (n == 0 || done == text.size()) {
        read_whole = n == 0;  // a file that grew past its size is not taken half-read
        break;
      }
    }
    text.resize(done);
  }
  ::close(fd);
  // fits is false for anything that is not a regular file, so this test has to come first to give
  // the right reason.
  if (!regular) return fail("is not a regular file");
  if (!fits) return fail("is larger than " + std::to_string(kLargestFileBytes) + " bytes");
  if (!read_whole) return fail("cannot be read whole");

  PhoneBookFile book = PhoneBookFile::parse(text);
  if (!book.ok()) {
    if (error) {
      *error = "the phone book " + file.string() + " has errors:";
      const auto& errors = book.errors();
      // With 25 errors, 20 are listed and the last line says "and 5 more".
      std::size_t shown = std::min(errors.size(), kErrorsShown);
      for (std::size_t i = 0; i < shown; ++i) *error += "\n  " + shown_escaped(errors[i].text());
      if (errors.size() > shown)
        *error += "\n  and " + std::to_string(errors.size() - shown) + " more";
    }
    return nullptr;
  }
  return std::make_unique<FilePhoneBook>(std::move(book), working_folder);
}

// An unknown number still rings, for the default time; dial is what reports the missing entry. A
// voice command that fails to start changes only last_failure_, not the ring time.
pc::Nanos FilePhoneBook::ring(const std::string& digits, std::string_view dial_string) {
  const PhoneBookEntry* entry = book_.find(digits);
  if (entry == nullptr) return pc::kDefaultRingTime;
  if (entry->target.kind == TargetKind::call) {
    last_failure_.clear();
    call_commands_.start(entry->target.command, digits, std::string(dial_string), working_folder_,
                         &last_failure_);
  }
  return entry->ring_time;
}

std::unique_ptr<pc::FarEnd> FilePhoneBook::dial(const std::string& digits) {
  const PhoneBookEntry* entry = book_.find(digits);
  // A voice call is never answered; what its command did is ring's to report.
  if (entry != nullptr && entry->target.kind == TargetKind::call) return nullptr;
  // Cleared only past the voice-call return above, so that what ring noted about its command is
  // kept.
  last_failure_.clear();
  if (entry == nullptr) {
    last_failure_ = "no entry for " + digits;
    return nullptr;
  }
  std::unique_ptr<pc::FarEnd> far_end = answer(entry->target);
  // Set only when a far end was made, so a failed dial leaves the previously answered entry in
  // place.
  if (far_end) last_answered_ = entry;
  // A more exact reason left by answer is kept; this one only fills the gap.
  if (!far_end && last_failure_.empty()) last_failure_ = "no answer";
  return far_end;
}

std::unique_ptr<pc::FarEnd> FilePhoneBook::answer(const PhoneBookTarget& target) {
  switch (target.kind) {
    case TargetKind::exec:
    case TargetKind::pipe: {
      auto wiring = target.kind == TargetKind::exec ? ProcessFarEnd::Wiring::pty
                                                    : ProcessFarEnd::Wiring::pipes;
      // exec and pipe differ only in wiring, a pty or a pair of pipes. Both run in the working
      // folder and leave their reason in last_failure_.
      return listed(ProcessFarEnd::start(target.command, wiring, working_folder_, &last_failure_),
                    calls_);
    }
    case TargetKind::tcp:
    case TargetKind::telnet: {
      auto protocol =
          target.kind == TargetKind::tcp ? TcpFarEnd::Protocol::raw : TcpFarEnd::Protocol::telnet;
      return listed(TcpFarEnd::connect(target.host, target.port, protocol, &last_failure_), calls_);
    }
    case TargetKind::call:  // nobody answers a voice call
      return nullptr;
    case TargetKind::loopback:
      // Not listed in calls_, so a loopback call adds no descriptor to the host loop's wait.
      return std::make_unique<pc::LoopbackFarEnd>();
  }
  return nullptr;
}

// Collected afresh on each call, so a far end that has been destroyed no longer adds descriptors.
std::vector<int> FilePhoneBook::wait_fds() const {
  std::vector<int> fds;
  for (const auto& [id, call] : calls_->calls) {
    std::vector<int> more = call.wait_fds();
    fds.insert(fds.end(), more.begin(), more.end());
  }
  return fds;
}

void FilePhoneBook::readable(int fd) const {
  // Every listed call is told of the descriptor, since the list does not record which call it came
  // from.
  for (const auto& [id, call] : calls_->calls) call.readable(fd);
}

}  // namespace host
