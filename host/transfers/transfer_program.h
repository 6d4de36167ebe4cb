#pragma once
// One protocol program run for a transfer: started through /bin/sh in the
// drive folder as the leader of a process group of its own (ended with the
// desk on every way out, as the far ends' programs are), given the line by a
// TransferLine, and watched for its progress and its result.
//
// A receive keeps what it was given: a file left unfinished (cancelled, or the
// program failed) is renamed NAME.part, and a Kermit sender's file header
// whose name leaves the drive folder never reaches gkermit (the transfer ends,
// refused).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/serial/process_far_end.h"
#include "host/transfers/kermit_packets.h"
#include "host/transfers/transfer_line.h"
#include "host/transfers/transfer_progress.h"
#include "host/transfers/transfer_protocols.h"

namespace host::transfers {

class TransferProgram : public LineUser {
 public:
  // nullptr and *error when the program cannot be started.
  static std::unique_ptr<TransferProgram> start(const TransferRequest& request,
                                                const TransferCommands& commands,
                                                const std::filesystem::path& drive, pc::Nanos now,
                                                std::string* error);
  ~TransferProgram() override;

  void from_line(std::uint8_t byte, pc::Nanos now) override;
  bool has_for_line() const override { return !for_line_.empty(); }
  std::uint8_t take_for_line() override;
  void poll(pc::Nanos now) override;
  pc::Nanos next_event(pc::Nanos now) override;
  void line_ended(pc::Nanos now) override;

  // The program has ended and the line has had everything it wrote; or it
  // was cancelled or refused.
  bool finished() const { return finished_; }
  bool succeeded() const { return succeeded_; }
  // Once finished: "complete", "cancelled", or the program's own reason,
  // with what became of an unfinished file.
  const std::string& result() const { return result_; }
  // A program still running this long after the line ended (it takes end of
  // file for a pause, as gkermit does) is ended: nobody can answer it. The
  // time is the program's own as well as the machine's: a machine in virtual
  // time must not end a real program that is still finishing.
  static constexpr pc::Nanos kLineEndGrace = 5 * pc::kSecond;
  // Ends the program now (the line's CANs are the caller's).
  void cancel(pc::Nanos now);

  const TransferRequest& request() const { return request_; }
  const TransferProgress& progress() const { return progress_; }
  pc::Nanos started() const { return started_; }
  pid_t pid() const { return far_->pid(); }

  std::vector<int> wait_fds() const { return far_->wait_fds(); }
  void readable(int fd) { far_->readable(fd); }

 private:
  struct Seen {
    std::uintmax_t size;
    std::filesystem::file_time_type written;
  };
  TransferProgram(std::unique_ptr<ProcessFarEnd> far, const TransferRequest& request,
                  const std::filesystem::path& drive, pc::Nanos now);
  void finish(bool succeeded, std::string result);
  void flush_to_program();
  void read_report();
  void watch_kermit_packet(const KermitPacket& p);
  // The receive's unfinished file renamed NAME.part: the text for the result.
  std::string keep_partial();
  std::map<std::string, Seen> folder_now() const;

  std::unique_ptr<ProcessFarEnd> far_;
  TransferRequest request_;
  std::filesystem::path drive_;
  pc::Nanos started_;
  std::deque<std::uint8_t> for_line_;
  std::vector<std::uint8_t> to_program_;
  TransferProgress progress_;
  LrzszReport report_;
  KermitPacketReader from_far_, from_program_;
  std::string held_packet_;  // a Kermit packet from the far end, until whole
  std::map<std::string, Seen> folder_before_;
  pc::Nanos line_ended_at_ = pc::kNever;
  std::chrono::steady_clock::time_point line_ended_on_host_;
  bool grace_over(pc::Nanos now) const;
  bool finished_ = false;
  bool succeeded_ = false;
  std::string result_;
};

}  // namespace host::transfers
