#pragma once
// The small dialogue CTRL-] s and CTRL-] r open over the PC's screen: the
// port, the protocol, and the names (the files to send; for an XMODEM receive,
// the name to save as), and for a receive whether an incoming file may replace
// one of the same name. A plain state machine fed with key words; the desk
// draws its lines.
//
//   UP, DOWN     the field before or after
//   LEFT, RIGHT  the choice before or after (SPACE: the next)
//   TAB          completes the name being typed, from the drive folder
//   ENTER        starts, unless a name is refused (the reason shows)
//   ESC          cancels
#include <filesystem>
#include <string>
#include <vector>

#include "host/transfers/transfer_protocols.h"
#include "host/user_terminal/key_names.h"

namespace host::transfers {

struct PortChoice {
  int number = 1;  // COM1, COM2
  bool carrier = false;
};

// What the dialogue keeps from one opening to the next, for each direction.
struct DialogueChoices {
  int port = 0;  // 0: none chosen yet
  Protocol protocol = Protocol::zmodem;
  std::string names;
  bool overwrite = false;
};

class TransferDialogue {
 public:
  enum class Outcome { open, cancelled, start };

  // `ports` has at least one entry. The port chosen last comes first, unless
  // only the other has a carrier.
  TransferDialogue(Direction direction, std::vector<PortChoice> ports, const DialogueChoices& last,
                   std::filesystem::path drive);

  Outcome key(KeyWord key);
  std::vector<std::string> lines() const;

  // Once started: what to run, on which port, and what to keep for next time.
  int port() const { return ports_[port_].number; }
  TransferRequest request() const;
  DialogueChoices choices() const;
  const std::string& message() const { return message_; }

 private:
  enum class Field { port, protocol, names, overwrite };
  std::vector<Field> fields() const;
  bool names_field_shown() const;
  void change_choice(Field f, int step);
  bool check();

  Direction direction_;
  std::vector<PortChoice> ports_;
  std::filesystem::path drive_;
  std::size_t port_ = 0;
  std::size_t protocol_ = 0;
  std::string names_;
  bool overwrite_ = false;
  std::size_t focus_ = 0;
  std::string message_;
};

}  // namespace host::transfers
