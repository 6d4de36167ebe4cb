#pragma once
// The programs of the suite: registered with a machine's DOS, and written as
// program files into a folder (the demo desk, a test drive).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/app/app_link.h"
#include "pc/dos/dos.h"
#include "pc/program_image.h"

namespace host {

struct SuiteProgram {
  std::string file_name;  // "KTMODEM.EXE"
  pc::ProgramImage image;
  pc::ProgramEntry entry;
};

// Every program of the suite but the shell. HOST keeps its Linux programs in
// `apps` (a link of its own when none is given).
std::vector<SuiteProgram> suite_programs(std::shared_ptr<AppLink> apps = nullptr);

// Registers the programs; returns the link HOST keeps its Linux programs in,
// whose descriptors the driver waits on and whose end hangs them up.
std::shared_ptr<AppLink> register_suite(pc::Dos& dos);
// Writes each program's file into folder; false with *error when one cannot be written.
bool write_suite_images(const std::filesystem::path& folder, std::string* error);

}  // namespace host
