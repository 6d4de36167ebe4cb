/*
 * Runs one file transfer at a time on the COM ports as a state machine. A confirmed dialogue or an
 * accepted offer goes through start, which makes the program, feeds it the bytes already held from
 * the far end and attaches it to the port's line. From then on poll drives it until it finishes,
 * and end_transfer turns its outcome into the result text that waits for a key. The line keeps a
 * bare pointer to the program, so each way out detaches the line before the program is destroyed.
 * Poll has to be called regularly, since it alone notices a program's own end and a waiting ZMODEM
 * start.
 */
#include "host/transfers/transfer_desk.h"

namespace host::transfers {

namespace {

// A name the key table does not know gives 0 instead of failing.
KeyWord named(std::string_view name) { return key_word_from_name(name).value_or(0); }

// What tells the far end's X/Y/ZMODEM program that the transfer is off:
// CANs, then backspaces to wipe them from a terminal.
const std::string kCancelBytes = std::string(8, '\x18') + std::string(8, '\b');

std::string direction_text(Direction d) { return d == Direction::send ? "send" : "receive"; }

// The overlay's lines are at most this wide.
constexpr std::size_t kOverlayWidth = 76;

// A long line as lines of the overlay's width, broken after "; " and blanks.
std::vector<std::string> wrapped(const std::string& text) {
  // A break at "; " keeps the semicolon and drops the blank. With 100 characters and the last "; "
  // in reach at index 60, the first line is characters 0 to 60 and 38 characters remain.
  std::vector<std::string> lines;
  std::string rest = text;
  while (rest.size() > kOverlayWidth) {
    std::size_t cut = rest.rfind("; ", kOverlayWidth);
    std::size_t skip = 2;
    if (cut == std::string::npos || cut == 0) {
      cut = rest.rfind(' ', kOverlayWidth);
      skip = 1;
    }
    // With no usable break the text is cut hard and nothing is dropped. A break at index 0 is
    // refused because it would give a line with no words on it.
    if (cut == std::string::npos || cut == 0) {
      cut = kOverlayWidth;
      skip = 0;
    }
    lines.push_back(rest.substr(0, cut + (skip == 2 ? 1 : 0)));
    rest.erase(0, cut + skip);
  }
  lines.push_back(rest);
  return lines;
}

}  // namespace

TransferDesk::TransferDesk(std::filesystem::path drive, TransferCommands commands,
                           std::vector<TransferPort> ports)
    : drive_(std::move(drive)), commands_(std::move(commands)), ports_(std::move(ports)) {}

TransferDesk::~TransferDesk() {
  // The time is irrelevant here: cancel ignores it, and the next attach sets the line's clocks
  // anew. The lines must still exist at this point, since each is told to forget its user.
  if (program_) program_->cancel(0);
  for (TransferPort& p : ports_) p.line->attach(nullptr, 0);
}

const TransferPort* TransferDesk::port(int number) const {
  for (const TransferPort& p : ports_)
    if (p.number == number) return &p;
  return nullptr;
}

void TransferDesk::open(Direction direction, pc::Nanos now) {
  // A running transfer or an unanswered offer is left alone. An open dialogue is replaced by a new
  // one, and a waiting result gives way to the dialogue.
  if (state_ == State::running || state_ == State::offer) return;
  if (ports_.empty()) {
    result_ = "Nothing is plugged into COM1 or COM2: no transfer";
    state_ = State::result;
    return;
  }
  std::vector<PortChoice> choices;
  // A port without a carrier function counts as having no carrier.
  for (const TransferPort& p : ports_) choices.push_back({p.number, p.carrier && p.carrier(now)});
  // The port with a carrier first.
  std::stable_partition(choices.begin(), choices.end(),
                        [](const PortChoice& c) { return c.carrier; });
  // Direction's value is the index into remembered_, so it has to stay 0 or 1.
  dialogue_.emplace(direction, std::move(choices), remembered_[static_cast<int>(direction)],
                    drive_);
  state_ = State::dialogue;
}

void TransferDesk::key(KeyWord key, pc::Nanos now) {
  switch (state_) {
    case State::idle:
      return;
    case State::dialogue: {
      const TransferDialogue::Outcome o = dialogue_->key(key);
      if (o == TransferDialogue::Outcome::open) return;
      // Request, choices and port are all read out before the reset destroys the dialogue. The
      // choices are kept after a cancel too, so the next opening shows what was typed.
      const TransferRequest request = dialogue_->request();
      remembered_[static_cast<int>(request.direction)] = dialogue_->choices();
      const int number = dialogue_->port();
      dialogue_.reset();
      // Idle comes first because start sets the state itself, to running or, on failure, to
      // result.
      state_ = State::idle;
      if (o == TransferDialogue::Outcome::start) start(number, request, "", now);
      return;
    }
    case State::offer: {
      const std::uint8_t c = key & 0xFF;
      const TransferPort* p = port(offer_port_);
      state_ = State::idle;
      // Any key other than y or Y declines, ESC included, which is what cancel relies on when it
      // passes ESC here.
      if (c == 'y' || c == 'Y') {
        TransferRequest request;
        request.direction = Direction::receive;
        request.protocol = Protocol::zmodem;
        start(offer_port_, request, p->line->accept_zmodem_start(), now);
      } else {
        p->line->decline_zmodem_start(now);
      }
      return;
    }
    case State::running:
      if (key == named("ESC")) {
        // Only two ESCs in a row cancel: another key between them clears the flag.
        if (escape_once_) return cancel(now);
        escape_once_ = true;
      } else {
        escape_once_ = false;
      }
      return;
    case State::result:
      // The key that dismisses the result is used up here.
      state_ = State::idle;
      result_.clear();
      return;
  }
}

void TransferDesk::start(int number, const TransferRequest& request, const std::string& first_bytes,
                         pc::Nanos now) {
  // The number must belong to one of ports_, as the pointer is used without a test.
  const TransferPort* p = port(number);
  // A start the far end made while the dialogue was up belongs to this receive.
  std::string first = first_bytes;
  // A waiting start is settled before the program gets the line: a ZMODEM receive takes its bytes
  // over, and any other transfer declines it.
  if (p->line->zmodem_start_waiting()) {
    if (request.direction == Direction::receive && request.protocol == Protocol::zmodem) {
      first = p->line->accept_zmodem_start();
    } else {
      p->line->decline_zmodem_start(now);
    }
  }
  std::string error;
  program_ = TransferProgram::start(request, commands_, drive_, now, &error);
  const std::string name =
      std::string(protocol_info(request.protocol).name) + " " + direction_text(request.direction);
  if (!program_) {
    result_ = name + " on COM" + std::to_string(number) + ": " + error;
    state_ = State::result;
    return;
  }
  // These bytes came before anything the line will deliver, so they go in ahead of the attach.
  for (char c : first) program_->from_line(static_cast<std::uint8_t>(c), now);
  running_port_ = number;
  escape_once_ = false;
  p->line->attach(program_.get(), now);
  state_ = State::running;
}

void TransferDesk::cancel(pc::Nanos now) {
  // The dialogue and the offer have no program to stop, so an ESC closes them by their normal
  // path.
  if (state_ == State::dialogue || state_ == State::offer) return key(named("ESC"), now);
  if (state_ != State::running) return;
  const TransferPort* p = port(running_port_);
  // The line is detached first, then the CANs go straight out. They cannot go through the
  // program's queue, because its cancel empties that. Kermit gets no CANs. The program's cancel
  // sets the result text that end_transfer reads.
  p->line->attach(nullptr, now);
  if (program_->request().protocol != Protocol::kermit) p->line->send_now(kCancelBytes, now);
  program_->cancel(now);
  end_transfer(now);
}

void TransferDesk::send_break(pc::Nanos now) {
  if (ports_.empty()) {
    result_ = "Nothing is plugged into COM1 or COM2: no break.  A key goes back to the PC.";
    state_ = State::result;
    return;
  }
  // Falls back to the first port when none has a carrier.
  const TransferPort* chosen = &ports_.front();
  for (const TransferPort& p : ports_)
    if (p.carrier && p.carrier(now)) {
      chosen = &p;
      break;
    }
  chosen->line->send_break(now);
}

void TransferDesk::end_transfer(pc::Nanos now) {
  // Detaching comes before the reset below, or the line would poll a destroyed program. After a
  // cancel this is a harmless repeat.
  port(running_port_)->line->attach(nullptr, now);
  // Both references point into the program, so the whole text is built before the reset. A success
  // with two files on COM1 reads "... on COM1 complete: 2 files.", while a failure carries no
  // count.
  const TransferRequest& r = program_->request();
  const TransferProgress& progress = program_->progress();
  std::string files =
      progress.files_done == 1 ? "1 file" : std::to_string(progress.files_done) + " files";
  result_ = std::string(protocol_info(r.protocol).name) + " " + direction_text(r.direction) +
            " on COM" + std::to_string(running_port_) + " " + program_->result();
  if (program_->succeeded()) result_ += ": " + files;
  result_ += ".  A key goes back to the PC.";
  program_.reset();
  state_ = State::result;
}

void TransferDesk::poll(pc::Nanos now) {
  if (state_ == State::running) {
    program_->poll(now);
    // The state is then result, so a start already waiting on a line is offered only after a key
    // has dismissed the text.
    if (program_->finished()) end_transfer(now);
  }
  if (state_ != State::idle) return;
  for (const TransferPort& p : ports_) {
    // A start that arrives during a dialogue or a result stays with its line until a round finds
    // the desk idle. With starts on two ports, the first in ports_ is asked about first.
    if (!p.line->zmodem_start_waiting()) continue;
    offer_port_ = p.number;
    state_ = State::offer;
    return;
  }
}

std::string TransferDesk::running_text(pc::Nanos now) const {
  // Needs a program, so callers check for the running state first.
  const TransferRequest& r = program_->request();
  return progress_text(protocol_info(r.protocol).name, direction_text(r.direction),
                       program_->progress(), program_->started(), now) +
         (escape_once_ ? "  (ESC again cancels)" : "");
}

std::vector<std::string> TransferDesk::overlay_lines(bool status_line, pc::Nanos now) const {
  switch (state_) {
    case State::idle:
      return {};
    case State::dialogue:
      return dialogue_->lines();
    case State::offer:
      return {"COM" + std::to_string(offer_port_) + ": the far end starts a ZMODEM send.",
              "Receive it into the drive folder? (y/n)"};
    case State::running:
      if (status_line) return {};
      return {running_text(now), "", escape_once_ ? "ESC again cancels" : "ESC twice cancels"};
    case State::result:
      if (status_line) return {};
      return wrapped(result_);
  }
  return {};
}

std::optional<std::string> TransferDesk::status_text(pc::Nanos now) const {
  if (state_ == State::running)
    return (escape_once_ ? "ESC again cancels  " : "") + running_text(now);
  if (state_ == State::result) return result_;
  return std::nullopt;
}

pc::Nanos TransferDesk::next_wake(pc::Nanos now) const {
  // Only the running text depends on the clock. The other states change by keys or by poll.
  return state_ == State::running ? now + kProgressInterval : pc::kNever;
}

std::vector<int> TransferDesk::wait_fds() const {
  return program_ ? program_->wait_fds() : std::vector<int>{};
}

void TransferDesk::readable(int fd) {
  if (program_) program_->readable(fd);
}

}  // namespace host::transfers
