#pragma once
// The desk's side of transfers: CTRL-] s and CTRL-] r open the dialogue, a
// started transfer runs its program on the port's TransferLine, its progress
// shows on the status line (or in the overlay when there is none), and the
// result stays until a key. ESC twice, or CTRL-] ESC, cancels. A ZMODEM start
// from the far end while nothing runs is offered as a receive (y/n).
//
// While any of that is up the keys are the transfer's, not the PC's; the PC
// runs on.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/transfers/transfer_dialogue.h"
#include "host/transfers/transfer_line.h"
#include "host/transfers/transfer_program.h"
#include "host/user_terminal/key_names.h"

namespace host::transfers {

struct TransferPort {
  int number = 1;
  TransferLine* line = nullptr;
  std::function<bool(pc::Nanos)> carrier;
};

class TransferDesk {
 public:
  // How often the progress is shown afresh while a transfer runs.
  static constexpr pc::Nanos kProgressInterval = pc::kSecond;

  TransferDesk(std::filesystem::path drive, TransferCommands commands,
               std::vector<TransferPort> ports);
  ~TransferDesk();
  TransferDesk(const TransferDesk&) = delete;
  TransferDesk& operator=(const TransferDesk&) = delete;

  void open(Direction direction, pc::Nanos now);
  // Whether keys are the transfer's now.
  bool takes_keys() const { return state_ != State::idle; }
  void key(KeyWord key, pc::Nanos now);
  void cancel(pc::Nanos now);
  // CTRL-] b: a break on the port with a carrier, else the first.
  void send_break(pc::Nanos now);
  // Notices a program's end and a ZMODEM start; call once a round.
  void poll(pc::Nanos now);
  bool running() const { return state_ == State::running; }

  // What the overlay shows; empty for nothing. With a status line the
  // progress and the result go there instead, and only the dialogue and the
  // ZMODEM question are the overlay's.
  std::vector<std::string> overlay_lines(bool status_line, pc::Nanos now) const;
  // The status line's text while a transfer runs or its result waits.
  std::optional<std::string> status_text(pc::Nanos now) const;
  // When the progress changes by the clock alone; kNever when it does not.
  pc::Nanos next_wake(pc::Nanos now) const;

  std::vector<int> wait_fds() const;
  void readable(int fd);

 private:
  enum class State { idle, dialogue, offer, running, result };
  const TransferPort* port(int number) const;
  void start(int port, const TransferRequest& request, const std::string& first_bytes,
             pc::Nanos now);
  void end_transfer(pc::Nanos now);
  std::string running_text(pc::Nanos now) const;

  std::filesystem::path drive_;
  TransferCommands commands_;
  std::vector<TransferPort> ports_;
  State state_ = State::idle;
  std::optional<TransferDialogue> dialogue_;
  DialogueChoices remembered_[2];  // per direction
  int offer_port_ = 0;
  int running_port_ = 0;
  std::unique_ptr<TransferProgram> program_;
  bool escape_once_ = false;  // ESC was typed once during the transfer
  std::string result_;
};

}  // namespace host::transfers
