/*
 * Holds the transfer dialogue's fields and turns key words into changes of them. Each key is
 * applied to the focused entry of fields(), a list that depends on direction and protocol, so the
 * focus is an index into a list that can change length. ENTER runs check, which either lets the
 * start through or leaves a reason in message_ and keeps the dialogue open. After a start the
 * owner reads port, request and choices, and lines gives the current picture at any time.
 */
#include "host/transfers/transfer_dialogue.h"

#include <algorithm>
#include <system_error>

#include "host/transfers/drive_names.h"

namespace host::transfers {

namespace {

KeyWord named(std::string_view name) { return key_word_from_name(name).value_or(0); }

// Choices shown when TAB finds several: as many as fit a line.
constexpr std::size_t kChoicesShown = 6;

// Fills up with blanks but never shortens: a text longer than the width stays whole.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

}  // namespace

TransferDialogue::TransferDialogue(Direction direction, std::vector<PortChoice> ports,
                                   const DialogueChoices& last, std::filesystem::path drive)
    : direction_(direction), ports_(std::move(ports)), drive_(std::move(drive)) {
  // The port used last wins unless exactly one port has a carrier and it is another one. With COM1
  // used last and a carrier on COM2 alone, COM2 is chosen; with carriers on both or on neither,
  // COM1 stays. When no port matches the last one, the first with a carrier is taken, else the
  // first in the list.
  const auto carrier_count =
      std::count_if(ports_.begin(), ports_.end(), [](const PortChoice& p) { return p.carrier; });
  const auto chosen = std::find_if(ports_.begin(), ports_.end(),
                                   [&](const PortChoice& p) { return p.number == last.port; });
  const auto with_carrier =
      std::find_if(ports_.begin(), ports_.end(), [](const PortChoice& p) { return p.carrier; });
  if (chosen != ports_.end() && (carrier_count != 1 || chosen->carrier)) {
    port_ = static_cast<std::size_t>(chosen - ports_.begin());
  } else if (with_carrier != ports_.end()) {
    port_ = static_cast<std::size_t>(with_carrier - ports_.begin());
  }
  const auto all = protocols();
  // The last protocol must be in the table: a miss would give an index one past its end, and later
  // code uses the index without a test.
  protocol_ = static_cast<std::size_t>(
      std::find_if(all.begin(), all.end(),
                   [&](const ProtocolInfo& i) { return i.protocol == last.protocol; }) -
      all.begin());
  names_ = last.names;
  overwrite_ = last.overwrite;
  // A send starts at its names: the port and protocol are most often kept.
  if (direction_ == Direction::send) focus_ = 2;
}

bool TransferDialogue::names_field_shown() const {
  // A send needs names under every protocol. A receive asks for one only when the protocol does
  // not carry names itself.
  return direction_ == Direction::send || !protocols()[protocol_].names_in_protocol;
}

std::vector<TransferDialogue::Field> TransferDialogue::fields() const {
  // The order here is the order on screen and for UP and DOWN. A send has port, protocol and
  // names; a receive has port, protocol, names if needed, and overwrite.
  std::vector<Field> f = {Field::port, Field::protocol};
  if (names_field_shown()) f.push_back(Field::names);
  if (direction_ == Direction::receive) f.push_back(Field::overwrite);
  return f;
}

void TransferDialogue::change_choice(Field f, int step) {
  auto turn = [step](std::size_t at, std::size_t count) {
    // Adding the count keeps the sum from going negative when stepping back: from index 0 of 2
    // with step -1, (0 - 1 + 2) % 2 gives 1, the last entry. The signed casts are needed because
    // step can be negative.
    return static_cast<std::size_t>((static_cast<long>(at) + step + static_cast<long>(count)) %
                                    static_cast<long>(count));
  };
  switch (f) {
    case Field::port:
      port_ = turn(port_, ports_.size());
      break;
    case Field::protocol:
      protocol_ = turn(protocol_, protocols().size());
      break;
    case Field::overwrite:
      // There are two values only, so both directions do the same.
      overwrite_ = !overwrite_;
      break;
    case Field::names:
      break;
  }
}

TransferDialogue::Outcome TransferDialogue::key(KeyWord key) {
  const std::vector<Field> all = fields();
  // Keeps the index inside the list should it be shorter than when the focus was set.
  focus_ = std::min(focus_, all.size() - 1);
  const Field field = all[focus_];
  const std::uint8_t c = key & 0xFF;
  // A message lasts until the next key, whatever that key is.
  message_.clear();
  if (key == named("ESC")) return Outcome::cancelled;
  if (key == named("ENTER")) return check() ? Outcome::start : Outcome::open;
  if (key == named("UP")) {
    // Adding the size less one steps back without going below zero: with three fields, 0 goes to
    // 2.
    focus_ = (focus_ + all.size() - 1) % all.size();
  } else if (key == named("DOWN")) {
    focus_ = (focus_ + 1) % all.size();
  } else if (field == Field::names) {
    if (key == named("TAB")) {
      names_ = complete_name(drive_, names_);
      // The choices are looked up for the completed text, not for what was typed. A single match
      // needs no message, as the completed name already shows.
      const std::vector<std::string> choices = name_choices(drive_, names_);
      if (choices.empty()) {
        message_ = "no name in the drive folder begins so";
      } else if (choices.size() > 1) {
        for (std::size_t i = 0; i < choices.size() && i < kChoicesShown; ++i)
          message_ += choices[i] + "  ";
        if (choices.size() > kChoicesShown) message_ += "...";
      }
    } else if (key == named("BACKSPACE")) {
      if (!names_.empty()) names_.pop_back();
    } else if (c >= 0x20 && c < 0x7F) {
      names_.push_back(static_cast<char>(c));
    }
  } else if (key == named("LEFT")) {
    change_choice(field, -1);
  } else if (key == named("RIGHT") || c == ' ') {
    change_choice(field, 1);
  } else if (key == named("TAB")) {
    focus_ = (focus_ + 1) % all.size();
  }
  return Outcome::open;
}

// Returns true when the transfer may start. On false, message_ says why and the dialogue stays
// open.
bool TransferDialogue::check() {
  const ProtocolInfo& info = protocols()[protocol_];
  const std::vector<std::string> words = name_words(names_);
  if (direction_ == Direction::send) {
    if (words.empty()) {
      message_ = "name the files to send (TAB completes)";
      return false;
    }
    // Without names in the protocol the receiver could not tell one file from the next, so a
    // second name is refused.
    if (!info.names_in_protocol && words.size() > 1) {
      message_ = std::string(info.name) + " sends one file";
      return false;
    }
    // Stops at the first name refused, so the message is about that one.
    for (const std::string& w : words)
      if (!file_in_drive(drive_, w, &message_)) return false;
    return true;
  }
  // The names come from the sender here, so there is nothing to check beforehand.
  if (!names_field_shown()) return true;
  if (words.size() != 1) {
    message_ = std::string(info.name) + " carries no names: give one to save as";
    return false;
  }
  if (!new_name_in_drive(drive_, words.front(), &message_)) return false;
  std::error_code ec;
  // The error code form does not throw; when the file cannot be examined it answers false, and the
  // name passes.
  if (!overwrite_ && std::filesystem::exists(drive_ / words.front(), ec)) {
    message_ = words.front() + " is there already (Existing: replace, to write over it)";
    return false;
  }
  return true;
}

TransferRequest TransferDialogue::request() const {
  TransferRequest r;
  r.direction = direction_;
  r.protocol = protocols()[protocol_].protocol;
  // Text typed under another protocol survives in names_ while the field is hidden, but must not
  // reach the request.
  if (names_field_shown()) r.files = name_words(names_);
  r.overwrite = overwrite_;
  return r;
}

DialogueChoices TransferDialogue::choices() const {
  // Names are kept even when their field is hidden, so they are there again once a protocol needs
  // them.
  return {ports_[port_].number, protocols()[protocol_].protocol, names_, overwrite_};
}

std::vector<std::string> TransferDialogue::lines() const {
  const std::vector<Field> all = fields();
  std::vector<std::string> out = {direction_ == Direction::send
                                      ? "Send files from the drive folder"
                                      : "Receive files into the drive folder",
                                  ""};
  // One line for each field, between the title with its blank line and the three closing lines. A
  // receive that asks for a name has four fields and so nine lines.
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool focused = i == focus_;
    std::string label, value;
    bool choice = true;
    switch (all[i]) {
      case Field::port:
        label = "Port";
        value = "COM" + std::to_string(ports_[port_].number) +
                (ports_[port_].carrier ? " (carrier)" : "");
        break;
      case Field::protocol:
        label = "Protocol";
        value = std::string(protocols()[protocol_].name);
        break;
      case Field::names:
        label = direction_ == Direction::send ? "Files" : "Save as";
        value = names_ + (focused ? "_" : "");
        choice = false;
        break;
      case Field::overwrite:
        label = "Existing";
        value = overwrite_ ? "replace" : "keep (a new name for the incoming file)";
        break;
    }
    // Arrows mark a focused choice, while the names field has an underscore as its cursor. A
    // focused port shows as "> Port      < COM1 (carrier) >".
    if (choice && focused) value = "< " + value + " >";
    out.push_back(std::string(focused ? "> " : "  ") + padded(label, 10) + value);
  }
  out.push_back("");
  // Added even when empty, so the dialogue keeps its height as messages come and go.
  out.push_back(message_);
  out.push_back("UP/DOWN field  LEFT/RIGHT choice  TAB completes  ENTER starts  ESC cancels");
  return out;
}

}  // namespace host::transfers
