/*
 * Builds a complete virtual PC on a fresh temporary folder and lets a test work it by keyboard and
 * screen. The constructor boots the machine, registers the suite's programs and writes their
 * images, then starts the shell if asked. Key methods hand key words to the keyboard and then run
 * the machine, either until it is idle or for a set time. Screen methods keep no copy: they read
 * video memory and the BIOS data area at the moment of the call, so they show whatever the last
 * run left.
 */
#include "tests/support/desk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "host/suite.h"
#include "host/user_terminal/key_names.h"
#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/devices/keyboard_port.h"
#include "pc/program_image.h"
#include "pcterm/cp437.h"
#include "shell/shell_boot.h"

namespace desk {

namespace {
std::filesystem::path make_temp_drive() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / ("dwdesk-" + std::to_string(rd()));
    // create_directory returns false when the folder already exists, so a number in use leads to
    // another try; other errors throw instead of looping forever.
    if (std::filesystem::create_directory(p)) return p;
  }
}
}  // namespace

Desk::Desk(DeskOptions options) : options_(std::move(options)), drive_(make_temp_drive()) {
  pc::MachineConfig config;
  config.clock = pc::Clock::Kind::virtual_time;
  config.video = options_.video;
  config.dos = options_.dos;
  config.rom_date = options_.rom_date;
  config.drive_c = drive_;
  // Lies inside the drive folder, so it is removed with it and read_file can fetch it.
  config.print_file = drive_ / "PRINTER.OUT";
  machine_ = std::make_unique<pc::Machine>(config);
  pc::boot(*machine_);
  host::register_suite(machine_->dos());
  std::string error;
  if (!host::write_suite_images(drive_, &error)) ADD_FAILURE() << error;
  // Without the shell nothing has run yet: the test starts a program itself and then calls run().
  if (options_.boot_shell) {
    shell::boot_shell(*machine_);
    run();
  }
}

Desk::~Desk() {
  // Members outlive the destructor's body, so without this reset the machine would still exist
  // while its drive folder is deleted. The error_code form keeps a failed deletion from throwing
  // out of the destructor.
  machine_.reset();
  std::error_code ec;
  std::filesystem::remove_all(drive_, ec);
}

void Desk::write_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(drive_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string; file_exists tells the two apart.
std::string Desk::read_file(const std::string& name) const {
  std::ifstream in(drive_ / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Desk::file_exists(const std::string& name) const {
  return std::filesystem::exists(drive_ / name);
}

void Desk::add_program(const std::string& name, pc::ProgramEntry entry,
                       std::vector<std::uint8_t> data, std::uint16_t extra_paragraphs) {
  // The entry is registered under the same name that the image carries, which is what ties the EXE
  // file on the drive to the native function.
  dos().register_program(name, std::move(entry));
  pc::ProgramImage image;
  image.program_name = name;
  image.code_paragraphs = 4;
  image.extra_paragraphs = extra_paragraphs;
  image.data = std::move(data);
  auto bytes = pc::encode_program_image(image);
  write_file(name + ".EXE", std::string(bytes.begin(), bytes.end()));
}

void Desk::press_word(std::uint16_t key_word) {
  machine_->keyboard().press(key_word);
  run();
}

void Desk::press(std::string_view name) {
  // The assertion leaves just this method, so after an unknown name the test goes on without the
  // key.
  auto word = host::key_word_from_name(name);
  ASSERT_TRUE(word.has_value()) << "no key named " << name;
  press_word(*word);
}

void Desk::type(std::string_view text) {
  for (char c : text)
    press_word(host::key_word_from_char(static_cast<std::uint8_t>(c == '\r' ? '\n' : c)));
}

void Desk::keys(std::string_view names) {
  std::size_t pos = 0;
  // Two blanks in a row give an empty name, which is skipped.
  while (pos < names.size()) {
    std::size_t end = names.find(' ', pos);
    if (end == std::string_view::npos) end = names.size();
    if (end > pos) press(names.substr(pos, end - pos));
    pos = end + 1;
  }
}

void Desk::key(std::string_view name, pc::Nanos time) {
  const auto word = host::key_word_from_name(name);
  ASSERT_TRUE(word.has_value()) << "no key named " << name;
  // Runs for a fixed time instead of until idle, since a program that keeps working may not become
  // idle.
  machine_->keyboard().press(*word);
  advance(time);
}

void Desk::keys(std::string_view names, pc::Nanos each) {
  std::size_t pos = 0;
  while (pos < names.size()) {
    std::size_t end = names.find(' ', pos);
    if (end == std::string_view::npos) end = names.size();
    if (end > pos) key(names.substr(pos, end - pos), each);
    pos = end + 1;
  }
}

std::string Desk::text(int r, int column, int n) const {
  std::string out;
  // One code page 437 byte per cell, so offsets here equal columns; in row() a line-drawing
  // character takes several bytes.
  for (int c = column; c < column + n; ++c) out.push_back(static_cast<char>(cell(r, c).character));
  return out;
}

std::string Desk::trimmed(int r, int column, int n) const {
  std::string out = text(r, column, n);
  // On an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::uint16_t Desk::resident_segment() const {
  const pc::Machine& m = *machine_;
  return m.memory().read16(pc::FarPtr{m.vector(0x16).segment, 0});
}

void Desk::run() {
  // A DOS side that keeps polling without waiting gets two minutes of machine time.
  machine_->run_until_idle(120 * pc::kSecond);
  EXPECT_FALSE(machine_->stopped()) << machine_->diagnostic();
  for (const auto& u : machine_->unimplemented())
    ADD_FAILURE() << "unimplemented guest call: " << u;
}

void Desk::advance(pc::Nanos duration) {
  machine_->run_for(duration);
  EXPECT_FALSE(machine_->stopped()) << machine_->diagnostic();
}

Cell Desk::cell(int r, int c) const {
  const pc::Memory& mem = machine_->memory();
  std::uint16_t cols = mem.read16(pc::bda::base + pc::bda::video_columns);
  // A cell is a character byte and an attribute byte. With segment B800h, page start 0 and 80
  // columns, row 2, column 5 lies at B8000h + (2 * 80 + 5) * 2 = B814Ah.
  std::uint32_t at = (static_cast<std::uint32_t>(machine_->video_segment()) << 4) +
                     mem.read16(pc::bda::base + pc::bda::video_page_start) + (r * cols + c) * 2u;
  return {mem.read8(at), mem.read8(at + 1)};
}

std::string Desk::row(int r) const {
  std::uint16_t cols = machine_->memory().read16(pc::bda::base + pc::bda::video_columns);
  std::string out;
  for (int c = 0; c < cols; ++c)
    pcterm::append_utf8(out, pcterm::cp437_to_unicode(cell(r, c).character));
  return out;
}

std::string Desk::screen() const {
  std::string out;
  for (int r = 0; r < 25; ++r) {
    std::string line = row(r);
    line.erase(line.find_last_not_of(' ') + 1);
    if (r) out += '\n';
    out += line;
  }
  return out;
}

std::pair<int, int> Desk::cursor() const {
  const pc::Memory& mem = machine_->memory();
  std::uint8_t page = mem.read8(pc::bda::base + pc::bda::video_page);
  // Each page has its own word, row in the high byte and column in the low one: 0402h is row 4,
  // column 2.
  std::uint16_t w = mem.read16(pc::bda::base + pc::bda::cursor_positions + page * 2u);
  return {w >> 8, w & 0xFF};
}

}  // namespace desk
