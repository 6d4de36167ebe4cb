#pragma once
// The programs of the suite: registered with a machine's DOS, and written as
// program files into a folder (the demo desk, a test drive).
#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/program_image.h"

namespace host {

struct SuiteProgram {
  std::string file_name;  // "KTMODEM.EXE"
  pc::ProgramImage image;
  pc::ProgramEntry entry;
};

// Every program of the suite but the shell.
std::vector<SuiteProgram> suite_programs();

void register_suite(pc::Dos& dos);
// Writes each program's file into folder; false with *error when one cannot be written.
bool write_suite_images(const std::filesystem::path& folder, std::string* error);

}  // namespace host
