// The shell's file commands. They reach files only through DOS's
// file-control-block functions (doslib), which every DOS version has and which
// keep every name inside the drive's folder.
#include <algorithm>
#include <cstdio>

#include "shell/shell_impl.h"

namespace shell {

using pc::FarPtr;
using pc::Registers;

namespace {

// Reading and writing both move one record at a time through the buffer at kTransfer, which must
// hold at least this many bytes.
constexpr std::uint16_t kRecordBytes = 128;
// Function 29h: a leading separator is skipped.
constexpr std::uint8_t kSkipSeparators = 0x01;
// A search answers with an unopened FCB: the drive, then the directory entry.
constexpr std::uint16_t kFoundEntry = kTransfer + 1;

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
  // For a field of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an
  // empty string.
  auto trim = [](std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); };
  std::string name = trim(fields.substr(0, 8)), ext = trim(fields.substr(8, 3));
  return ext.empty() ? name : name + "." + ext;
}

bool has_wildcards(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

// The destination of one source under a pattern: '?' keeps the source's character.
std::string under_pattern(const std::string& source, const std::string& pattern) {
  std::string from = fcb_fields(source), to = fcb_fields(pattern);
  for (std::size_t i = 0; i < to.size(); ++i)
    if (to[i] == '?') to[i] = from[i];
  return dotted(to);
}

// Options ("/V", "/A") are taken and ignored; the rest are names.
std::vector<std::string> names_of(const std::string& args) {
  std::vector<std::string> out;
  // words never returns an empty word, so w[0] exists. An option stuck to a name is cut off:
  // "A.TXT/V" gives "A.TXT".
  for (std::string& w : words(args))
    if (w[0] != '/') out.push_back(w.substr(0, w.find('/')));
  return out;
}

std::string files_copied(std::size_t n) {
  // Large enough for a 20-digit count, the 17 characters after it and the closing zero.
  char text[40];
  std::snprintf(text, sizeof text, "%9zu File(s) copied\r\n", n);
  return text;
}

}  // namespace

// ---- file-control blocks ---------------------------------------------------------------

bool Shell::fcb_parse(const std::string& name, std::uint16_t fcb) {
  // The name passes through the transfer buffer, so whatever a read or search left there is
  // overwritten. The carriage return ends the text for DOS, and the FCB is cleared so that no
  // field of an earlier file remains. Wildcards are accepted; the answer FFh means an invalid
  // drive.
  pc::Memory& mem = m_.memory();
  std::string text = name.substr(0, 100) + '\r';
  mem.write_block(FarPtr{ds_, kTransfer}.linear(), text.data(), text.size());
  mem.fill(FarPtr{ds_, fcb}.linear(), 0, sizeof(pc::Fcb));
  return dos_.parse_name(FarPtr{ds_, kTransfer}, FarPtr{ds_, fcb}, kSkipSeparators).result != 0xFF;
}

// Refers straight into the machine's memory: DOS sees changes made here, and fields DOS fills in
// can be read here after a call.
pc::Fcb& Shell::fcb() { return m_.memory().object_at<pc::Fcb>(FarPtr{ds_, kFcb}); }

// False means the name was bad or the file did not open. Reading that stops early still returns
// true with the bytes read so far.
bool Shell::read_file(const std::string& name, std::string* out) {
  if (!fcb_parse(name)) return false;
  if (dos_.fcb_open(FarPtr{ds_, kFcb}) != doslib::kFcbDone) return false;
  pc::Memory& mem = m_.memory();
  // Opening fills in the size. The record size and position are set after the open, since DOS
  // writes FCB fields itself when it opens a file.
  std::uint32_t size = fcb().file_size;
  fcb().record_size = kRecordBytes;
  fcb().current_record = 0;
  // DOS keeps a single transfer address for searches and file access, so each user sets it before
  // its calls.
  dos_.set_transfer(FarPtr{ds_, kTransfer});
  out->clear();
  while (out->size() < size) {
    std::uint8_t result = dos_.fcb_read(FarPtr{ds_, kFcb});
    if (result == doslib::kFcbEndOfFile) break;
    // The last record is cut to the file's size: 300 bytes arrive as 128, 128 and 44.
    std::size_t n = std::min<std::size_t>(kRecordBytes, size - out->size());
    for (std::size_t i = 0; i < n; ++i)
      out->push_back(
          static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kTransfer + i)})));
    // A partly filled last record also reports something other than done, so its bytes are taken
    // before this test.
    if (result != doslib::kFcbDone) break;
  }
  dos_.fcb_close(FarPtr{ds_, kFcb});
  return true;
}

// Creating a file empties an existing one of that name. Empty content writes no record and still
// succeeds with a size of 0.
bool Shell::write_file(const std::string& name, const std::string& bytes) {
  if (!fcb_parse(name) || dos_.fcb_create(FarPtr{ds_, kFcb}) != doslib::kFcbDone) return false;
  pc::Memory& mem = m_.memory();
  doslib::DosCalls::set_record(fcb(), 0);
  fcb().record_size = kRecordBytes;
  dos_.set_transfer(FarPtr{ds_, kTransfer});
  bool written = true;
  for (std::size_t at = 0; at < bytes.size() && written; at += kRecordBytes) {
    std::size_t n = std::min<std::size_t>(kRecordBytes, bytes.size() - at);
    // Clears what the previous record left, so the unused end of the last record goes out as
    // zeros.
    mem.fill(FarPtr{ds_, kTransfer}.linear(), 0, kRecordBytes);
    mem.write_block(FarPtr{ds_, kTransfer}.linear(), bytes.data() + at, n);
    written = dos_.fcb_write(FarPtr{ds_, kFcb}) == doslib::kFcbDone;
  }
  // Whole records went out; the size at close is the file's.
  fcb().file_size = static_cast<std::uint32_t>(bytes.size());
  // Closing makes DOS store the size set above: 300 bytes went out as three records, 384 bytes,
  // but the directory shows 300.
  dos_.fcb_close(FarPtr{ds_, kFcb});
  return written;
}

// The directory entries of the files matching the pattern in the FCB, in directory order.
void Shell::each_found(const std::function<void(const pc::DirEntry&)>& visit) {
  // The search continues from the FCB and the transfer buffer, so `visit` must leave both alone
  // and must not keep the entry it is given. Opening or parsing a name there would break the
  // search.
  dos_.set_transfer(FarPtr{ds_, kTransfer});
  const FarPtr fcb_at{ds_, kFcb};
  for (std::uint8_t result = dos_.fcb_find_first(fcb_at); result == doslib::kFcbDone;
       result = dos_.fcb_find_next(fcb_at))
    visit(m_.memory().object_at<pc::DirEntry>(FarPtr{ds_, kFoundEntry}));
}

// Collects the names before anything is done with them, so the caller is free to use the FCB
// again. An empty list means no match or an invalid name.
std::vector<std::string> Shell::matching(const std::string& pattern) {
  std::vector<std::string> names;
  if (!fcb_parse(pattern)) return names;
  each_found([&](const pc::DirEntry& entry) {
    std::string fields(entry.name.begin(), entry.name.end());
    fields.append(entry.ext.begin(), entry.ext.end());
    names.push_back(dotted(fields));
  });
  return names;
}

// ---- DIR and TYPE ------------------------------------------------------------------------

void Shell::dir(const std::string& args) {
  // With nothing but blanks the search gives npos, and the min turns it into the length, so substr
  // returns an empty pattern and does not throw.
  std::string pattern = args.substr(std::min(args.size(), args.find_first_not_of(" \t")));
  if (pattern.empty()) pattern = "*.*";
  print(" Volume in drive C has no label\r\n Directory of  C:\\\r\n\r\n");
  if (!fcb_parse(pattern)) {
    print("Invalid drive specification\r\n");
    return;
  }
  int files = 0;
  each_found([&](const pc::DirEntry& entry) {
    const std::string name(entry.name.begin(), entry.name.end()),
        ext(entry.ext.begin(), entry.ext.end());
    std::string size_text = std::to_string(static_cast<std::uint32_t>(entry.size));
    // The name and extension keep their padding of 8 and 3, and the size is right-aligned in ten
    // columns: "1234" gets six blanks in front.
    print(name + " " + ext + std::string(size_text.size() < 10 ? 10 - size_text.size() : 0, ' ') +
          size_text + "\r\n");
    ++files;
  });
  if (files == 0) print("File not found\r\n");
  // One blank less from ten files on keeps the last digit in the same column.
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
  // Text ends at the first 1Ah, which is not printed itself.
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
  // The comparisons and file calls below work on the bare name: "C:B.TXT" becomes "B.TXT".
  if (destination.size() > 2 && destination.compare(0, 2, "C:") == 0) destination.erase(0, 2);
  // Under "*.*" each file keeps its own name, so COPY with only a source ends in the "onto itself"
  // message.
  if (destination.empty()) destination = "*.*";

  // The list is complete before the first write, so files created by the copy are not picked up as
  // sources, and reading and writing can reuse the search's FCB.
  std::vector<std::string> sources = matching(source);
  if (sources.empty()) {
    print("File not found - " + source + "\r\n" + files_copied(0));
    return;
  }
  // "COPY *.TXT ALL.TXT" joins if several files match; with a single match it is a plain copy.
  const bool join = sources.size() > 1 && !has_wildcards(destination);
  std::string joined;
  std::size_t copied = 0;
  for (const std::string& from : sources) {
    const std::string to = join ? destination : under_pattern(from, destination);
    // Compared as padded fields, so differences in spelling do not hide that both are the same
    // file.
    if (!join && fcb_fields(to) == fcb_fields(from)) {
      print("File cannot be copied onto itself\r\n");
      continue;
    }
    if (has_wildcards(source)) print(from + "\r\n");
    std::string bytes;
    if (!read_file(from, &bytes)) continue;
    // A plain copy keeps every byte, including a 1Ah and what follows it.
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
  // The joined file is written only after all sources are read, so the destination may be one of
  // them. However many went in, it counts as one file.
  if (join) {
    if (write_file(destination, joined))
      copied = 1;
    else
      print("File creation error - " + destination + "\r\n");
  }
  print(files_copied(copied));
}

void Shell::del(const std::string& args) {
  std::vector<std::string> names = names_of(args);
  if (names.empty()) {
    print("Required parameter missing\r\n");
    return;
  }
  if (fcb_fields(names[0]) == std::string(11, '?')) {
    print("Are you sure (Y/N)?");
    std::string answer = upper(read_line(kReplyBuffer, 10));
    std::size_t at = answer.find_first_not_of(' ');
    if (at == std::string::npos || answer[at] != 'Y') return;
  }
  // DOS expands the wildcards itself, so one call removes all matching files.
  if (!fcb_parse(names[0]) || dos_.fcb_remove(FarPtr{ds_, kFcb}) != doslib::kFcbDone)
    print("File not found\r\n");
}

void Shell::ren(const std::string& args) {
  std::vector<std::string> names = names_of(args);
  if (names.size() != 2) {
    print("Invalid number of parameters\r\n");
    return;
  }
  // Both names share one FCB, the new one at kFcbRenameTo. The old name must be parsed first,
  // because fcb_parse clears a whole FCB from its starting point and would wipe out the new name.
  if (!fcb_parse(names[0]) || !fcb_parse(names[1], kFcb + doslib::kFcbRenameTo) ||
      dos_.fcb_rename(FarPtr{ds_, kFcb}) != doslib::kFcbDone)
    print("Duplicate file name or File not found\r\n");
}

}  // namespace shell
