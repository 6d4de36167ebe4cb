#include "host/serial/file_phone_book.h"

#include <fstream>
#include <sstream>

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
  ListedFarEnd(std::unique_ptr<Inner> inner, std::shared_ptr<FilePhoneBook::Calls> calls)
      : inner_(std::move(inner)), calls_(std::move(calls)), id_(calls_->next_id++) {
    Inner* far_end = inner_.get();
    calls_->wait_fd[id_] = [far_end] { return far_end->wait_fd(); };
  }
  ~ListedFarEnd() override { calls_->wait_fd.erase(id_); }

  void send(std::span<const std::uint8_t> bytes) override { inner_->send(bytes); }
  std::size_t receive(std::span<std::uint8_t> out) override { return inner_->receive(out); }
  bool alive() override { return inner_->alive(); }
  void hang_up() override { inner_->hang_up(); }
  pc::Nanos next_event(pc::Nanos now) override { return inner_->next_event(now); }
  void poll(pc::Nanos now) override { inner_->poll(now); }

 private:
  std::unique_ptr<Inner> inner_;
  std::shared_ptr<FilePhoneBook::Calls> calls_;
  int id_;
};

template <typename Inner>
std::unique_ptr<pc::FarEnd> listed(std::unique_ptr<Inner> inner, const std::shared_ptr<FilePhoneBook::Calls>& calls) {
  if (!inner) return nullptr;
  return std::make_unique<ListedFarEnd<Inner>>(std::move(inner), calls);
}

}  // namespace

FilePhoneBook::FilePhoneBook(PhoneBookFile book, std::filesystem::path working_folder)
    : book_(std::move(book)), working_folder_(std::move(working_folder)) {}

std::unique_ptr<FilePhoneBook> FilePhoneBook::load(const std::filesystem::path& file,
                                                   const std::filesystem::path& working_folder, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read the phone book " + file.string();
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  PhoneBookFile book = PhoneBookFile::parse(text.str());
  if (!book.ok()) {
    if (error) {
      *error = "the phone book " + file.string() + " has errors:";
      for (const PhoneBookError& e : book.errors()) *error += "\n  " + e.text();
    }
    return nullptr;
  }
  return std::make_unique<FilePhoneBook>(std::move(book), working_folder);
}

pc::Nanos FilePhoneBook::ring(const std::string& digits, std::string_view dial_string) {
  const PhoneBookEntry* entry = book_.find(digits);
  if (entry == nullptr) return pc::kDefaultRingTime;
  if (entry->target.kind == TargetKind::call) {
    last_failure_.clear();
    call_commands_.start(entry->target.command, digits, std::string(dial_string), working_folder_, &last_failure_);
  }
  return entry->ring_time;
}

std::unique_ptr<pc::FarEnd> FilePhoneBook::dial(const std::string& digits) {
  const PhoneBookEntry* entry = book_.find(digits);
  // A voice call is never answered; what its command did is ring's to report.
  if (entry != nullptr && entry->target.kind == TargetKind::call) return nullptr;
  last_failure_.clear();
  if (entry == nullptr) {
    last_failure_ = "no entry for " + digits;
    return nullptr;
  }
  std::unique_ptr<pc::FarEnd> far_end = answer(entry->target);
  if (!far_end && last_failure_.empty()) last_failure_ = "no answer";
  return far_end;
}

std::unique_ptr<pc::FarEnd> FilePhoneBook::answer(const PhoneBookTarget& target) {
  switch (target.kind) {
    case TargetKind::exec:
    case TargetKind::pipe: {
      auto wiring = target.kind == TargetKind::exec ? ProcessFarEnd::Wiring::pty : ProcessFarEnd::Wiring::pipes;
      return listed(ProcessFarEnd::start(target.command, wiring, working_folder_, &last_failure_), calls_);
    }
    case TargetKind::tcp:
    case TargetKind::telnet: {
      auto protocol = target.kind == TargetKind::tcp ? TcpFarEnd::Protocol::raw : TcpFarEnd::Protocol::telnet;
      return listed(TcpFarEnd::connect(target.host, target.port, protocol, &last_failure_), calls_);
    }
    case TargetKind::call:  // nobody answers a voice call
      return nullptr;
    case TargetKind::loopback:
      return std::make_unique<pc::LoopbackFarEnd>();
  }
  return nullptr;
}

std::vector<int> FilePhoneBook::wait_fds() const {
  std::vector<int> fds;
  for (const auto& [id, fd_of] : calls_->wait_fd) {
    int fd = fd_of();
    if (fd >= 0) fds.push_back(fd);
  }
  return fds;
}

}  // namespace host
