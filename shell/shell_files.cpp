// The shell's file commands. They reach files only through DOS's
// file-control-block functions, which every DOS version has and which keep
// every name inside the drive's folder.
#include <algorithm>
#include <cstdio>

#include "shell/shell_impl.h"

namespace shell {

using pc::FarPtr;
using pc::Registers;

namespace {

// Offsets in a file-control block.
constexpr std::uint16_t kFcbName = 0x01;         // 8 + 3 characters, blank-filled
constexpr std::uint16_t kFcbCurrentBlock = 0x0C;
constexpr std::uint16_t kFcbRecordSize = 0x0E;
constexpr std::uint16_t kFcbFileSize = 0x10;
// This shares its place with the file size, as a block serves either a rename or an open file.
constexpr std::uint16_t kFcbRenameTo = 0x10;     // function 17h: drive and new name
constexpr std::uint16_t kFcbCurrentRecord = 0x20;
// One record is exactly as long as the transfer area at kTransfer, so a larger value would run
// past it.
constexpr std::uint16_t kRecordBytes = 128;

// "NAME.EXT" as the 11 characters of a file-control block; '*' fills its field with '?'.
std::string fcb_fields(const std::string& name) {
  std::string out;
  std::size_t dot = name.find('.');
  auto field = [&](std::string part, std::size_t size) {
    std::size_t star = part.find('*');
    if (star != std::string::npos) part = part.substr(0, star) + std::string(size, '?');
    part.resize(size, ' ');
    out += part.substr(0, size);
  };
  field(upper(name.substr(0, dot)), 8);
  field(dot == std::string::npos ? "" : upper(name.substr(dot + 1)), 3);
  return out;
}

// The 11 characters back as NAME.EXT.
std::string dotted(const std::string& fields) {
  // For a field of blanks find_last_not_of gives npos, and npos + 1 is 0, so the result is empty.
  auto trim = [](std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
  std::string name = trim(fields.substr(0, 8)), ext = trim(fields.substr(8, 3));
  return ext.empty() ? name : name + "." + ext;
}

bool has_wildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The destination of one source under a pattern: '?' keeps the source's character.
std::string under_pattern(const std::string& source, const std::string& pattern) {
  // Both names are brought to 11 characters first, so positions match: REPORT.TXT under *.BAK
  // gives REPORT.BAK.
  std::string from = fcb_fields(source), to = fcb_fields(pattern);
  for (std::size_t i = 0; i < to.size(); ++i)
    if (to[i] == '?') to[i] = from[i];
  return dotted(to);
}

// Options ("/V", "/A") are taken and ignored; the rest are names.
std::vector<std::string> names_of(const std::string& args) {
  std::vector<std::string> out;
  for (std::string& w : words(args))
    if (w[0] != '/') out.push_back(w.substr(0, w.find('/')));
  return out;
}

std::string files_copied(std::size_t n) {
  // The longest 64-bit count has 20 digits, which with the words and the final NUL still fits in
  // 40.
  char text[40];
  std::snprintf(text, sizeof text, "%9zu File(s) copied\r\n", n);
  return text;
}

}  // namespace

// ---- file-control blocks ---------------------------------------------------------------

bool Shell::fcb_parse(const std::string& name, std::uint16_t fcb) {
  pc::Memory& mem = m_.memory();
  // DOS reads the name from memory up to the carriage return. The cut at 100 characters keeps it
  // inside the 128-byte transfer area, whose former contents are lost.
  std::string text = name.substr(0, 100) + '\r';
  mem.write_block(FarPtr{ds_, kTransfer}.linear(), text.data(), text.size());
  // All 37 bytes are cleared, so nothing of an earlier file or search stays in the block. The
  // caller must be done with it.
  mem.fill(FarPtr{ds_, fcb}.linear(), 0, 37);
  Registers r = regs();
  r.ax = 0x2901;
  r.si = kTransfer;
  r.di = fcb;
  m_.interrupt(0x21, r);
  // AL is FFh only for an invalid drive; a name with wildcards gives 1 and passes.
  return r.al() != 0xFF;
}

// DOS keeps one transfer address, used by searches and by record reads and writes, so the callers
// set it before they start either.
void Shell::set_transfer() {
  Registers r = regs();
  r.set_ah(0x1A);
  r.dx = kTransfer;
  m_.interrupt(0x21, r);
}

std::uint8_t Shell::fcb_call(std::uint8_t function, std::uint16_t fcb) {
  Registers r = regs();
  r.set_ah(function);
  r.dx = fcb;
  m_.interrupt(0x21, r);
  // The meaning of AL depends on the function. 0 is success throughout, while a sequential read
  // also tells the end of the file (1) from a last, partial record (3).
  return r.al();
}

bool Shell::read_file(const std::string& name, std::string* out) {
  if (!fcb_parse(name)) return false;
  if (fcb_call(0x0F) != 0) return false;
  pc::Memory& mem = m_.memory();
  // The open has just filled in the size. It is needed because records come whole, and it tells
  // how much of the last one belongs to the file.
  std::uint32_t size = mem.read32(FarPtr{ds_, kFcb + kFcbFileSize}.linear());
  mem.write16(FarPtr{ds_, kFcb + kFcbRecordSize}, kRecordBytes);
  // Opening a file does not set the current record, so sequential reading has to be started at 0
  // here.
  mem.write8(FarPtr{ds_, kFcb + kFcbCurrentRecord}, 0);
  set_transfer();
  out->clear();
  while (out->size() < size) {
    std::uint8_t result = fcb_call(0x14);
    // Result 1 means that the end was met with no data read, so the transfer area holds nothing to
    // add.
    if (result == 1) break;
    // A file of 300 bytes is taken as 128, 128 and 44.
    std::size_t n = std::min<std::size_t>(kRecordBytes, size - out->size());
    for (std::size_t i = 0; i < n; ++i)
      out->push_back(static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kTransfer + i)})));
    if (result != 0) break;
  }
  fcb_call(0x10);
  return true;
}

bool Shell::write_file(const std::string& name, const std::string& bytes) {
  // Function 16h creates the file, or empties one that already has the name.
  if (!fcb_parse(name) || fcb_call(0x16) != 0) return false;
  pc::Memory& mem = m_.memory();
  mem.write16(FarPtr{ds_, kFcb + kFcbCurrentBlock}, 0);
  mem.write16(FarPtr{ds_, kFcb + kFcbRecordSize}, kRecordBytes);
  mem.write8(FarPtr{ds_, kFcb + kFcbCurrentRecord}, 0);
  set_transfer();
  bool written = true;
  for (std::size_t at = 0; at < bytes.size() && written; at += kRecordBytes) {
    std::size_t n = std::min<std::size_t>(kRecordBytes, bytes.size() - at);
    // The rest of a short last record goes out as zeros, not as bytes left from the record before.
    mem.fill(FarPtr{ds_, kTransfer}.linear(), 0, kRecordBytes);
    mem.write_block(FarPtr{ds_, kTransfer}.linear(), bytes.data() + at, n);
    written = fcb_call(0x15) == 0;
  }
  // Whole records went out; the size at close is the file's.
  mem.write32(FarPtr{ds_, kFcb + kFcbFileSize}.linear(), static_cast<std::uint32_t>(bytes.size()));
  fcb_call(0x10);
  return written;
}

std::vector<std::string> Shell::matching(const std::string& pattern) {
  std::vector<std::string> names;
  if (!fcb_parse(pattern)) return names;
  set_transfer();
  pc::Memory& mem = m_.memory();
  // Functions 11h and 12h keep the search position in the block, so kFcb must stay untouched
  // between them. Collecting the names first lets the caller open files afterwards, which reuses
  // that block.
  for (std::uint8_t result = fcb_call(0x11); result == 0; result = fcb_call(0x12)) {
    std::string fields;
    for (int i = 0; i < 11; ++i)
      fields.push_back(static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kTransfer + kFcbName + i)})));
    names.push_back(dotted(fields));
  }
  return names;
}

// ---- DIR and TYPE ------------------------------------------------------------------------

void Shell::dir(const std::string& args) {
  // For blank arguments the search gives npos; the smaller value, the length, makes substr return
  // an empty text where npos would throw.
  std::string pattern = args.substr(std::min(args.size(), args.find_first_not_of(" \t")));
  if (pattern.empty()) pattern = "*.*";
  print(" Volume in drive C has no label\r\n Directory of  C:\\\r\n\r\n");
  if (!fcb_parse(pattern)) {
    print("Invalid drive specification\r\n");
    return;
  }
  set_transfer();
  pc::Memory& mem = m_.memory();
  int files = 0;
  for (std::uint8_t result = fcb_call(0x11); result == 0; result = fcb_call(0x12)) {
    std::string name, ext;
    for (int i = 0; i < 8; ++i) name.push_back(static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kTransfer + 1 + i)})));
    for (int i = 0; i < 3; ++i) ext.push_back(static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kTransfer + 9 + i)})));
    // The transfer area holds a drive byte and then the directory entry, whose size field is at
    // 1Ch, hence 1Dh.
    std::uint32_t size = mem.read32(FarPtr{ds_, kTransfer + 0x1D}.linear());
    std::string size_text = std::to_string(size);
    print(name + " " + ext + std::string(size_text.size() < 10 ? 10 - size_text.size() : 0, ' ') + size_text + "\r\n");
    ++files;
  }
  if (files == 0) print("File not found\r\n");
  // The count ends in the ninth column for one digit and for two.
  print(std::string(files < 10 ? 8 : 7, ' ') + std::to_string(files) + " File(s)\r\n");
}

void Shell::type(const std::string& args) {
  std::vector<std::string> names = names_of(args);
  if (names.empty()) {
    print("Required parameter missing\r\n");
    return;
  }
  std::string text;
  if (!read_file(names[0], &text)) {
    print("File not found - " + upper(names[0]) + "\r\n");
    return;
  }
  // 1Ah marks the end of a DOS text file, so bytes after it are not shown.
  std::size_t eof = text.find('\x1A');
  if (eof != std::string::npos) text.resize(eof);
  print(text);
}

// ---- COPY, DEL, REN ------------------------------------------------------------------------

// COPY SOURCE [DESTINATION]: a wildcard source copies each file to the
// destination pattern, or joins them into one destination file.
void Shell::copy(const std::string& args) {
  std::vector<std::string> names = names_of(args);
  if (names.empty()) {
    print("Required parameter missing\r\n");
    return;
  }
  const std::string source = upper(names[0]);
  std::string destination = names.size() > 1 ? upper(names[1]) : "";
  // Drive C: and its root are the one folder there is.
  for (const char* here : {"C:", "C:\\", ".", ".\\"})
    if (destination == here) destination.clear();
  if (destination.size() > 2 && destination.compare(0, 2, "C:") == 0) destination.erase(0, 2);
  // Without a destination each file keeps its own name, since every '?' is filled from the source.
  if (destination.empty()) destination = "*.*";

  // The list is complete before the first write, so files made by this copy cannot turn up as
  // sources.
  std::vector<std::string> sources = matching(source);
  if (sources.empty()) {
    print("File not found - " + source + "\r\n" + files_copied(0));
    return;
  }
  // Several sources and one plain name mean joining. A single match of a wildcard source is copied
  // as it is, past any 1Ah.
  const bool join = sources.size() > 1 && !has_wildcards(destination);
  std::string joined;
  std::size_t copied = 0;
  for (const std::string& from : sources) {
    const std::string to = join ? destination : under_pattern(from, destination);
    // Creating the destination would empty the source. Comparing the 11-character forms also
    // catches names that differ only in case or in length beyond 8 and 3.
    if (!join && fcb_fields(to) == fcb_fields(from)) {
      print("File cannot be copied onto itself\r\n");
      continue;
    }
    if (has_wildcards(source)) print(from + "\r\n");
    std::string bytes;
    if (!read_file(from, &bytes)) continue;
    if (join) {
      // Joined text files end at their 1Ah, as DOS joins them.
      joined += bytes.substr(0, bytes.find('\x1A'));
      continue;
    }
    if (!write_file(to, bytes)) {
      print("File creation error - " + to + "\r\n");
      continue;
    }
    ++copied;
  }
  if (join) {
    // Writing waits until all sources are read, so a destination that is also a source gives its
    // old contents first. The result counts as one file.
    if (write_file(destination, joined)) copied = 1;
    else print("File creation error - " + destination + "\r\n");
  }
  print(files_copied(copied));
}

void Shell::del(const std::string& args) {
  std::vector<std::string> names = names_of(args);
  if (names.empty()) {
    print("Required parameter missing\r\n");
    return;
  }
  // "*.*" becomes eleven '?', which asks for the whole folder.
  if (fcb_fields(names[0]) == std::string(11, '?')) {
    print("Are you sure (Y/N)?");
    std::string answer = upper(read_line(kReplyBuffer, 10));
    std::size_t at = answer.find_first_not_of(' ');
    // Only a reply whose first character after blanks is Y goes on to delete.
    if (at == std::string::npos || answer[at] != 'Y') return;
  }
  if (!fcb_parse(names[0]) || fcb_call(0x13) != 0) print("File not found\r\n");
}

void Shell::ren(const std::string& args) {
  std::vector<std::string> names = names_of(args);
  if (names.size() != 2) {
    print("Invalid number of parameters\r\n");
    return;
  }
  // The order matters: each parse clears 37 bytes from its start, so parsing the old name second
  // would wipe out the new one at 10h. The new name's clearing begins after the old name's 11
  // characters and leaves them alone.
  if (!fcb_parse(names[0]) || !fcb_parse(names[1], kFcb + kFcbRenameTo) || fcb_call(0x17) != 0)
    print("Duplicate file name or File not found\r\n");
}

}  // namespace shell
