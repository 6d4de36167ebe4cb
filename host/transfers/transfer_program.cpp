/*
 * Runs an outside transfer program and carries bytes between its pipes and the serial line.
 * From_line collects the far end's bytes for the program, and poll passes them on, reads the
 * program's report and queues its output for the line to take. Kermit packets are also read on the
 * way, for progress and, on a receive, to stop a file name that leads out of the folder. Every
 * ending goes through finish, which fixes the result once; after that the entry points for bytes
 * and polling do nothing.
 */
#include "host/transfers/transfer_program.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <system_error>

namespace host::transfers {

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kKermitMark = 0x01;
// What is taken from the program ahead of the line: a few hundred
// milliseconds at the fastest speeds, so that a cancel ends it soon.
constexpr std::size_t kLineRoom = 8192;
// The most handed over at a time in either direction.
constexpr std::size_t kProgramBatch = 1024;
// How often a machine whose grace ran out looks again while the program's has not.
constexpr pc::Nanos kLineEndRecheck = 20 * pc::kMillisecond;

// Takes the status as the system's wait call gives it, not a plain exit code.
std::string exit_text(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

bool is_kermit(const TransferRequest& r) { return r.protocol == Protocol::kermit; }

}  // namespace

std::unique_ptr<TransferProgram> TransferProgram::start(const TransferRequest& request,
                                                        const TransferCommands& commands,
                                                        const fs::path& drive, pc::Nanos now,
                                                        std::string* error) {
  const std::string command = transfer_command(request, commands);
  std::unique_ptr<ProcessFarEnd> far =
      ProcessFarEnd::start(command, ProcessFarEnd::Wiring::pipes_and_errors, drive, error);
  // The reason is in *error by then, and the caller shows it.
  if (!far) return nullptr;
  return std::unique_ptr<TransferProgram>(new TransferProgram(std::move(far), request, drive, now));
}

TransferProgram::TransferProgram(std::unique_ptr<ProcessFarEnd> far, const TransferRequest& request,
                                 const fs::path& drive, pc::Nanos now)
    : far_(std::move(far)), request_(request), drive_(drive), started_(now) {
  // Taken before any byte from the line reaches the program, so keep_partial can tell what this
  // transfer wrote.
  if (request_.direction == Direction::receive) folder_before_ = folder_now();
  // Nothing in such a protocol names the file, so the progress takes the name from the request.
  if (!protocol_info(request_.protocol).names_in_protocol && !request_.files.empty())
    progress_.file = request_.files.front();
}

TransferProgram::~TransferProgram() = default;

void TransferProgram::from_line(std::uint8_t byte, pc::Nanos) {
  if (finished_) return;
  // Only a Kermit receive needs its packets held back for a look. All else is passed on in
  // batches, and poll sends a batch that is not full.
  if (!is_kermit(request_) || request_.direction != Direction::receive) {
    to_program_.push_back(byte);
    if (to_program_.size() >= kProgramBatch) flush_to_program();
    return;
  }
  // The parser is fed before the mark is tested, so that it sees the mark too.
  std::optional<KermitPacket> packet = from_far_.feed(byte);
  if (byte == kKermitMark) {
    // A mark begins a packet afresh: what was held of another goes on as it was.
    to_program_.insert(to_program_.end(), held_packet_.begin(), held_packet_.end());
    held_packet_.assign(1, static_cast<char>(byte));
    return;
  }
  // Bytes between packets are not held.
  if (held_packet_.empty()) {
    to_program_.push_back(byte);
    return;
  }
  held_packet_.push_back(static_cast<char>(byte));
  // The test comes before the packet is released, so the program never sees the refused name.
  // Finish then drops whatever is still queued for it.
  if (packet && packet->type == 'F' && kermit_name_leaves_folder(packet->data)) {
    held_packet_.clear();
    progress_.last_message = "the sender offered " + kermit_decoded(packet->data);
    far_->hang_up();
    finish(false, "refused: the sender offered " + kermit_decoded(packet->data) +
                      ", outside the drive folder");
    return;
  }
  if (packet) watch_kermit_packet(*packet);
  // Held bytes go on unchanged when the packet is complete or the parser has given it up; a
  // damaged packet is left for the program to judge.
  if (packet || !from_far_.in_packet()) {
    to_program_.insert(to_program_.end(), held_packet_.begin(), held_packet_.end());
    held_packet_.clear();
  }
}

void TransferProgram::watch_kermit_packet(const KermitPacket& p) {
  switch (p.type) {
    case 'F':  // file header: the name
      // A file counts as done when the next one's header comes, and poll adds the last on success.
      // With three files the headers bring the count to 2 and the exit makes it 3.
      if (!progress_.file.empty()) ++progress_.files_done;
      progress_.file = kermit_decoded(p.data);
      progress_.done = 0;
      progress_.total.reset();
      if (request_.direction == Direction::send) {
        std::error_code ec;
        // The sender's own file gives the total. If its size cannot be read, the total stays
        // unknown.
        const auto size = fs::file_size(drive_ / progress_.file, ec);
        if (!ec) progress_.total = size;
      }
      break;
    case 'A':  // attributes: the size
      if (auto size = kermit_announced_size(p.data)) progress_.total = *size;
      break;
    case 'D':  // data
      // Counted after decoding, because the encoded form on the line can be longer than the file's
      // data.
      progress_.done += kermit_decoded(p.data).size();
      break;
    case 'E':  // error: the other side's reason
      progress_.last_message = kermit_decoded(p.data);
      break;
    default:
      break;
  }
}

std::uint8_t TransferProgram::take_for_line() {
  // The queue must not be empty: ask has_for_line first.
  std::uint8_t b = for_line_.front();
  for_line_.pop_front();
  return b;
}

void TransferProgram::flush_to_program() {
  if (to_program_.empty()) return;
  far_->send(to_program_);
  to_program_.clear();
}

void TransferProgram::read_report() {
  std::array<std::uint8_t, 1024> bytes;
  // Reads until nothing is left; the report parser updates the progress as it goes.
  for (std::size_t n; (n = far_->take_errors(bytes)) > 0;)
    report_.feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), n), progress_);
}

void TransferProgram::poll(pc::Nanos now) {
  if (finished_) return;
  // Waiting input goes first, so the program can act on it in the same round.
  flush_to_program();
  far_->poll(now);
  read_report();
  std::array<std::uint8_t, kProgramBatch> bytes;
  // Stopping at kLineRoom leaves further output in the pipe, which holds the program back to the
  // line's pace.
  while (for_line_.size() < kLineRoom) {
    const std::size_t room = std::min(bytes.size(), kLineRoom - for_line_.size());
    const std::size_t n = far_->receive(std::span(bytes.data(), room));
    if (n == 0) break;
    for (std::size_t i = 0; i < n; ++i) {
      for_line_.push_back(bytes[i]);
      // On a send the names and sizes are read from the program's own packets.
      if (is_kermit(request_) && request_.direction == Direction::send)
        if (auto packet = from_program_.feed(bytes[i])) watch_kermit_packet(*packet);
    }
  }
  // XMODEM's receiver reports blocks only: the file's size is the count.
  if (!protocol_info(request_.protocol).names_in_protocol &&
      request_.direction == Direction::receive) {
    std::error_code ec;
    // The name was set from the request at construction. Until the file exists the size call fails
    // and the count stays as it was.
    const auto size = fs::file_size(drive_ / progress_.file, ec);
    if (!ec) progress_.done = size;
  }
  if (far_->alive() && grace_over(now)) {
    far_->hang_up();
    return finish(false, "failed: the far end hung up before the end");
  }
  // A program that has ended may still have its last bytes queued for the line. Finishing now
  // would clear them, and the far end would miss the closing reply.
  if (far_->alive() || !for_line_.empty()) return;
  // Picks up what the program wrote to its errors between the read above and its end.
  read_report();
  const int status = far_->wait_status().value_or(0);
  if (status == 0) {
    // No further header follows the last file, so it is counted here.
    if (!progress_.file.empty()) ++progress_.files_done;
    std::string text = "complete";
    if (!progress_.skipped.empty()) text += " (" + progress_.skipped + " was skipped)";
    return finish(true, text);
  }
  std::string why = progress_.last_message.empty()
                        ? exit_text(status)
                        : progress_.last_message + " (" + exit_text(status) + ")";
  finish(false, "failed: " + why);
}

pc::Nanos TransferProgram::next_event(pc::Nanos now) {
  if (finished_) return pc::kNever;
  if (!to_program_.empty()) return now;
  // With the queue full nothing can be read from the program. The line wakes by itself to take
  // bytes, and that makes room.
  if (for_line_.size() >= kLineRoom) return pc::kNever;
  if (!far_->alive() && for_line_.empty()) return now;
  pc::Nanos give_up = pc::kNever;
  if (line_ended_at_ != pc::kNever) {
    give_up = std::max(now, line_ended_at_ + kLineEndGrace);
    // The machine's grace is over but not the program's: look again soon.
    if (give_up == now && !grace_over(now)) give_up = now + kLineEndRecheck;
  }
  return std::min(far_->next_event(now), give_up);
}

bool TransferProgram::grace_over(pc::Nanos now) const {
  // Both clocks must have run out. The machine's time can pass faster than the host's, and the
  // program lives by the host's.
  if (line_ended_at_ == pc::kNever || now - line_ended_at_ < kLineEndGrace) return false;
  return std::chrono::steady_clock::now() - line_ended_on_host_ >=
         std::chrono::nanoseconds(kLineEndGrace);
}

// The program reads end of file: a far end that is gone cannot answer, and
// lrzsz takes end of file as its time-outs' end at once.
void TransferProgram::line_ended(pc::Nanos now) {
  if (finished_) return;
  line_ended_at_ = now;
  line_ended_on_host_ = std::chrono::steady_clock::now();
  // A half-received packet goes to the program as it is, and the flush must come before the input
  // is closed, or these bytes would be lost.
  to_program_.insert(to_program_.end(), held_packet_.begin(), held_packet_.end());
  held_packet_.clear();
  flush_to_program();
  far_->end_input();
}

void TransferProgram::cancel(pc::Nanos) {
  if (finished_) return;
  // Hanging up comes before finish, which looks through the folder for the unfinished file.
  far_->hang_up();
  finish(false, "cancelled");
}

void TransferProgram::finish(bool succeeded, std::string result) {
  finished_ = true;
  succeeded_ = succeeded;
  // An empty queue makes the line stop sending at once. Only a failed or cancelled receive looks
  // for a partial file.
  for_line_.clear();
  to_program_.clear();
  if (!succeeded && request_.direction == Direction::receive) result += keep_partial();
  result_ = std::move(result);
}

std::map<std::string, TransferProgram::Seen> TransferProgram::folder_now() const {
  std::map<std::string, Seen> files;
  std::error_code ec;
  // The error code forms keep a missing or unreadable folder from throwing: the map then holds
  // what was read so far, perhaps nothing. Subfolders are not entered.
  for (fs::directory_iterator it(drive_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    files[it->path().filename().string()] = {it->file_size(e), it->last_write_time(e)};
  }
  return files;
}

// Renames the newest file that is new or changed since the start, and returns the words to add to
// the result, or none if nothing changed. If b.zip appeared during the transfer it becomes
// b.zip.part, or b.zip.part1 if that name is taken.
std::string TransferProgram::keep_partial() {
  const std::map<std::string, Seen> after = folder_now();
  const std::string* newest = nullptr;
  fs::file_time_type newest_time{};
  for (const auto& [name, seen] : after) {
    auto before = folder_before_.find(name);
    const bool changed = before == folder_before_.end() || before->second.size != seen.size ||
                         before->second.written != seen.written;
    // On equal times the earlier name in the map's order stays.
    if (!changed || (newest && seen.written <= newest_time)) continue;
    newest = &name;
    newest_time = seen.written;
  }
  if (!newest) return "";
  std::string target = *newest + ".part";
  std::error_code ec;
  // Looks for a free name first, since a rename could replace an older partial file.
  for (int n = 1; fs::exists(drive_ / target, ec); ++n)
    target = *newest + ".part" + std::to_string(n);
  fs::rename(drive_ / *newest, drive_ / target, ec);
  if (ec) return "; the unfinished " + *newest + " could not be renamed: " + ec.message();
  return "; the unfinished file is kept as " + target;
}

}  // namespace host::transfers
