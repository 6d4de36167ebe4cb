#pragma once
// The test fixture: one virtual PC in virtual time on a temporary drive C:,
// driven as a user would drive it (keys in, screen cells out).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine.h"

namespace desk {

struct DeskOptions {
  pc::VideoAdapter video = pc::VideoAdapter::cga;
  pc::DosVersion dos = {3, 30};
  std::string rom_date = "01/10/86";
  // Boot the shell (with AUTOEXEC.BAT) as the first program; otherwise the
  // test starts the DOS side itself with machine().start().
  bool boot_shell = true;
};

struct Cell {
  std::uint8_t character;
  std::uint8_t attribute;
};

class Desk {
 public:
  explicit Desk(DeskOptions options = {});
  ~Desk();

  pc::Machine& machine() { return *machine_; }
  pc::Dos& dos() { return machine_->dos(); }
  const std::filesystem::path& drive() const { return drive_; }

  // Files on drive C:.
  void write_file(const std::string& name, std::string_view bytes);
  std::string read_file(const std::string& name) const;
  bool file_exists(const std::string& name) const;
  // A native program reachable as NAME.EXE from the prompt.
  void add_program(const std::string& name, pc::ProgramEntry entry,
                   std::vector<std::uint8_t> data = {}, std::uint16_t extra_paragraphs = 16);

  // Keys. `press` takes one key name ("ALT-M", "F3", "CTRL-RIGHT", "ENTER", "A");
  // `type` types text, each character as its key; `keys` takes names separated
  // by blanks. Each runs the machine until the DOS side waits again.
  void press(std::string_view name);
  void type(std::string_view text);
  void keys(std::string_view names);
  void press_word(std::uint16_t key_word);

  // Timed keys, for screens that go on running while they wait (on line,
  // dialing, talking): the key goes in and the machine runs for `time`.
  void key(std::string_view name, pc::Nanos time);
  void keys(std::string_view names, pc::Nanos each);

  // Runs until the DOS side waits for a key with nothing else to come. Fails the
  // test when the machine stopped or a guest call was not implemented.
  void run();
  void advance(pc::Nanos duration);

  // The screen: rows as UTF-8 (trailing blanks kept), cells with attributes.
  std::string row(int r) const;
  std::string screen() const;  // all 25 rows joined by '\n', trailing blanks trimmed
  Cell cell(int r, int c) const;
  std::pair<int, int> cursor() const;  // row, column of the active page
  // n characters (code page 437 bytes) of row r from `column` on, and the
  // same with trailing blanks dropped.
  std::string text(int r, int column, int n) const;
  std::string trimmed(int r, int column, int n) const;

  // The data segment of the resident program INT 16h leads to now (the last
  // installed), as its frame keeps it: the first word of its code segment.
  std::uint16_t resident_segment() const;
  template <typename Data>
  Data& resident_data() {
    return machine_->memory().object_at<Data>(pc::FarPtr{resident_segment(), 0});
  }

 private:
  DeskOptions options_;
  std::filesystem::path drive_;
  std::unique_ptr<pc::Machine> machine_;
};

}  // namespace desk
