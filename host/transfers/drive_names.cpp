/*
 * Judges names typed for a transfer against the drive folder and completes them. The checks and
 * the listing rest on inside(), which compares resolved paths. file_in_drive() serves names to
 * send and new_name_in_drive() names to create; both explain a refusal in *why, which must point
 * to a string. complete_name() builds on the list from name_choices().
 */
#include "host/transfers/drive_names.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace host::transfers {

namespace fs = std::filesystem;

namespace {

// Whether `path`, with its links followed, is `drive` or below it.
bool inside(const fs::path& drive, const fs::path& path) {
  std::error_code ec;
  // weakly_canonical also accepts a path whose last parts do not exist yet, as a new file's do. An
  // error counts as outside.
  const fs::path root = fs::weakly_canonical(drive, ec);
  if (ec) return false;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec) return false;
  // Compared part by part, not as text: for the drive /srv/pc, /srv/pc2/x begins with the same
  // characters but is outside.
  auto r = root.begin(), p = resolved.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == resolved.end() || *r != *p) return false;
  }
  return true;
}

bool reaches_out(const fs::path& drive, const std::string& name) {
  const fs::path typed(name);
  // Joining an absolute name would replace the drive altogether, so it is refused first, even one
  // that points into the drive.
  return typed.is_absolute() || !inside(drive, drive / typed);
}

}  // namespace

// Runs of blanks give no empty words. There is no quoting, so a name cannot contain a blank.
std::vector<std::string> name_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::exchange(word, {}));
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool file_in_drive(const fs::path& drive, const std::string& name, std::string* why) {
  if (reaches_out(drive, name)) {
    *why = name + " is outside the drive folder";
    return false;
  }
  std::error_code ec;
  // Looked at only after the containment check, so the messages tell nothing of files outside the
  // drive.
  if (!fs::is_regular_file(drive / name, ec)) {
    *why = name + (fs::exists(drive / name, ec) ? ": not a file" : ": no such file");
    return false;
  }
  return true;
}

bool new_name_in_drive(const fs::path& drive, const std::string& name, std::string* why) {
  if (name.empty()) {
    *why = "a name to save as is needed";
    return false;
  }
  if (reaches_out(drive, name) || name.back() == '/') {
    *why = name + " is outside the drive folder";
    return false;
  }
  std::error_code ec;
  // Folders are not created: SUB/NEW.TXT needs SUB to be there. An existing file of that name is
  // accepted.
  if (!fs::is_directory((drive / name).parent_path(), ec)) {
    *why = name + ": no such folder";
    return false;
  }
  if (fs::is_directory(drive / name, ec)) {
    *why = name + ": a folder of that name is there";
    return false;
  }
  return true;
}

// For "A.TXT SUB/re" the word is "SUB/re", the folder "SUB/" and the start "re", so SUB is listed
// and a match comes back as "SUB/readme.txt". A line ending in a space starts a new word, which
// every name matches.
std::vector<std::string> name_choices(const fs::path& drive, std::string_view line) {
  const bool fresh = line.empty() || line.back() == ' ';
  const std::vector<std::string> words = name_words(line);
  const std::string word = fresh || words.empty() ? std::string() : words.back();
  const std::size_t slash = word.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : word.substr(0, slash + 1);
  const std::string start = word.substr(folder.size());
  std::vector<std::string> out;
  if (!folder.empty() && reaches_out(drive, folder)) return out;
  std::error_code ec;
  for (fs::directory_iterator it(drive / folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, start.size(), start) != 0) continue;
    // Dot names are offered only once a start is typed, as in a shell.
    if (start.empty() && name.front() == '.') continue;
    std::error_code kind;
    const bool is_folder = it->is_directory(kind);
    // A link to a folder outside the drive is left out.
    if (is_folder && !inside(drive, it->path())) continue;
    out.push_back(folder + name + (is_folder ? "/" : ""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string complete_name(const fs::path& drive, std::string_view line) {
  const std::vector<std::string> choices = name_choices(drive, line);
  if (choices.empty()) return std::string(line);
  std::string common = choices.front();
  for (const std::string& c : choices) {
    std::size_t n = 0;
    while (n < common.size() && n < c.size() && common[n] == c[n]) ++n;
    // Shrinks to what all choices share: README.TXT and REPORT.TXT leave "RE".
    common.resize(n);
  }
  const bool fresh = line.empty() || line.back() == ' ';
  std::string head(line);
  if (!fresh) {
    const std::size_t blank = head.find_last_of(" \t");
    head.resize(blank == std::string::npos ? 0 : blank + 1);
  }
  // A folder gets no blank, so typing can go on inside it.
  const bool whole_file = choices.size() == 1 && choices.front().back() != '/';
  return head + common + (whole_file ? " " : "");
}

}  // namespace host::transfers
