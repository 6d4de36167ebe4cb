#include "host/serial/serial_backend.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "host/serial/file_phone_book.h"
#include "host/serial/pty_line.h"
#include "host/serial/tty_line.h"
#include "pc/line/hayes_modem.h"
#include "pc/line/serial_test_lines.h"

namespace host {

namespace {

// The phone book, constructed before the modem that holds a reference to it
// (bases are built in order) and destroyed after it.
struct PhoneBookHolder {
  explicit PhoneBookHolder(std::unique_ptr<FilePhoneBook> book) : phone_book(std::move(book)) {}
  std::unique_ptr<FilePhoneBook> phone_book;
};

// The holder has to stay the first base: the HayesModem constructor is handed *phone_book, which
// must already exist by then.
class FileBookModem : private PhoneBookHolder, public pc::HayesModem {
 public:
  explicit FileBookModem(std::unique_ptr<FilePhoneBook> book)
      : PhoneBookHolder(std::move(book)), pc::HayesModem(*phone_book) {}
  const FilePhoneBook& book() const { return *phone_book; }
};

// Turns the -1 that wait_fd() gives for "nothing to wait on" into an empty list, so that a
// negative descriptor never reaches the host loop.
std::vector<int> single_fd(int fd) { return fd < 0 ? std::vector<int>{} : std::vector<int>{fd}; }

enum class Operand { none, optional, required };

struct BackendKind {
  std::string_view name;
  Operand operand;
  std::string_view operand_name;
  // Opens the back-end; on failure leaves line null and says why.
  void (*open)(const std::string& operand, const std::filesystem::path& drive, SerialBackend& b,
               std::string& error);
};

// A phone-book target as its file writes it.
std::string target_text(const PhoneBookTarget& t) {
  switch (t.kind) {
    case TargetKind::exec:
      return "exec:" + t.command;
    case TargetKind::pipe:
      return "pipe:" + t.command;
    case TargetKind::call:
      return "call:" + t.command;
    case TargetKind::tcp:
    case TargetKind::telnet: {
      // An IPv6 address has colons of its own, so it goes in brackets to keep the port apart: host
      // "::1" with port 23 on telnet gives "telnet:[::1]:23".
      std::string host = t.host.find(':') != std::string::npos ? "[" + t.host + "]" : t.host;
      return (t.kind == TargetKind::tcp ? "tcp:" : "telnet:") + host + ":" + std::to_string(t.port);
    }
    case TargetKind::loopback:
      return "loopback";
  }
  return "";
}

// Succeeds with a null line. The label keeps its default, an empty string, and the callbacks stay
// the do-nothing ones set by the caller.
void open_none(const std::string&, const std::filesystem::path&, SerialBackend& b, std::string&) {
  b.description = "nothing attached";
}

void open_loopback(const std::string&, const std::filesystem::path&, SerialBackend& b,
                   std::string&) {
  b.line = std::make_unique<pc::LoopbackLine>();
  b.description = "loopback plug";
  b.label = [] { return std::string("loopback"); };
}

void open_pty(const std::string& operand, const std::filesystem::path&, SerialBackend& b,
              std::string& error) {
  std::unique_ptr<PtyLine> pty = PtyLine::open(&error);
  if (!pty) return;
  if (!operand.empty() && !pty->make_link(operand, &error)) return;
  PtyLine* line = pty.get();
  b.description =
      "pseudo-terminal " + line->slave_name() + (operand.empty() ? "" : " (link " + operand + ")");
  b.label = [line, operand] { return "pty " + (operand.empty() ? line->slave_name() : operand); };
  b.wait_fds = [line] { return single_fd(line->wait_fd()); };
  b.readable = [line](int) { line->readable(); };
  b.line = std::move(pty);
}

void open_modem(const std::string& operand, const std::filesystem::path& drive, SerialBackend& b,
                std::string& error) {
  std::filesystem::path file =
      operand.empty() ? drive / "phonebook.txt" : std::filesystem::path(operand);
  std::unique_ptr<FilePhoneBook> book = FilePhoneBook::load(file, drive, &error);
  if (!book) return;
  auto modem = std::make_unique<FileBookModem>(std::move(book));
  const FilePhoneBook* phone_book = &modem->book();
  b.description = "Hayes modem, phone book " + file.string();
  const FileBookModem* hayes = modem.get();
  b.label = [hayes, phone_book] {
    const PhoneBookEntry* entry = phone_book->last_answered();
    if (!hayes->carrier() || entry == nullptr) return std::string("modem");
    return "modem " + entry->number + " " + target_text(entry->target);
  };
  b.wait_fds = [phone_book] { return phone_book->wait_fds(); };
  b.readable = [phone_book](int fd) { phone_book->readable(fd); };
  b.modem = modem.get();
  b.line = std::move(modem);
}

void open_tty(const std::string& operand, const std::filesystem::path&, SerialBackend& b,
              std::string& error) {
  std::unique_ptr<TtyLine> tty = TtyLine::open(operand, &error);
  if (!tty) return;
  TtyLine* line = tty.get();
  b.description = "serial device " + operand;
  b.label = [operand] { return "tty:" + operand; };
  for (const std::string& problem : line->problems()) b.description += " (" + problem + ")";
  b.wait_fds = [line] { return single_fd(line->wait_fd()); };
  b.line = std::move(tty);
}

constexpr BackendKind kKinds[] = {
    {"none", Operand::none, "", open_none},
    {"loopback", Operand::none, "", open_loopback},
    {"pty", Operand::optional, "LINK", open_pty},
    {"modem", Operand::optional, "PHONEBOOK", open_modem},
    {"tty", Operand::required, "DEVICE", open_tty},
};

}  // namespace

SerialBackend make_serial_backend(const std::string& spec, const std::filesystem::path& drive,
                                  std::string* error) {
  SerialBackend b;
  b.wait_fds = [] { return std::vector<int>{}; };
  b.readable = [](int) {};
  std::string why;
  std::size_t colon = spec.find(':');
  std::string name = spec.substr(0, colon);
  bool has_operand = colon != std::string::npos;
  std::string operand = has_operand ? spec.substr(colon + 1) : std::string();

  auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                           [&](const BackendKind& k) { return k.name == name; });
  if (kind == std::end(kKinds)) {
    why = "unknown serial back-end '" + spec + "' (" + serial_backend_help() + ")";
  } else if (kind->operand == Operand::none && has_operand) {
    why = "serial back-end '" + name + "' takes nothing after it";
  } else if (kind->operand != Operand::none && has_operand && operand.empty()) {
    why = "serial back-end '" + name + ":' needs a " + std::string(kind->operand_name) +
          " after the ':'";
  } else if (kind->operand == Operand::required && operand.empty()) {
    why = "serial back-end '" + name + "' needs :" + std::string(kind->operand_name);
  } else {
    kind->open(operand, drive, b, why);
  }
  // A failed open leaves the description too: only the error counts then.
  if (!why.empty()) {
    b.line.reset();
    b.description.clear();
    b.wait_fds = [] { return std::vector<int>{}; };
    b.readable = [](int) {};
    b.label = [] { return std::string(); };
    if (error) *error = why;
  }
  return b;
}

std::string serial_backend_help() {
  return "none | loopback | pty[:LINK] | modem[:PHONEBOOK] | tty:DEVICE";
}

}  // namespace host
