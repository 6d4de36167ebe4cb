#pragma once
// Names typed in the transfer dialogue, as names in the drive folder: a file
// to send must be inside it (after every link and ".." is followed), and a
// name to receive into must not lead out of it. Completion works on the last
// name typed, as a shell's does.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::transfers {

// The words of a line of names, split at blanks.
std::vector<std::string> name_words(std::string_view line);

// Whether `name` is a file inside `drive`; otherwise false and *why
// ("../x is outside the drive folder", "NOTES.TXT: no such file").
bool file_in_drive(const std::filesystem::path& drive, const std::string& name, std::string* why);

// Whether `name` can be created inside `drive` (a plain relative name whose
// folder is inside it); otherwise false and *why.
bool new_name_in_drive(const std::filesystem::path& drive, const std::string& name,
                       std::string* why);

// The names in the drive folder that the last word of `line` begins, sorted;
// folders end in '/'. Nothing for a word that reaches outside the drive.
std::vector<std::string> name_choices(const std::filesystem::path& drive, std::string_view line);

// `line` with its last word completed as far as the choices agree (a file's
// name whole, followed by a blank when it is the only one).
std::string complete_name(const std::filesystem::path& drive, std::string_view line);

}  // namespace host::transfers
