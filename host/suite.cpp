/*
 * Builds one table of the suite's programs, each a file name, an image and an entry, and puts it
 * to two uses: the entries are registered with a machine's DOS, and the images are encoded and
 * written to a folder. Both uses go through suite_programs, so a program added there is registered
 * and written alike.
 */
#include "host/suite.h"

#include <fstream>

#include "configure/configurator_programs.h"
#include "host/app/host_program.h"
#include "host/user_terminal/keytest.h"
#include "ktmodem/ktmodem_image.h"
#include "ktmodem/ktmodem_main.h"
#include "ktvoice/ktvoice_image.h"
#include "ktvoice/ktvoice_main.h"
#include "setup/dwvsetup_program.h"

namespace host {

std::vector<SuiteProgram> suite_programs(std::shared_ptr<AppLink> apps) {
  // HOST's entry needs a link even when the caller wants only the images, as write_suite_images
  // does.
  if (!apps) apps = std::make_shared<AppLink>();
  std::vector<SuiteProgram> programs;
  programs.push_back({"KTMODEM.EXE", modem::program_image(), modem::ktmodem_main});
  programs.push_back({"KTVOICE.EXE", voice::program_image(), voice::ktvoice_main});
  programs.push_back({"MODEMCFG.EXE", configure::modemcfg_image(), configure::modemcfg_main});
  programs.push_back({"VOICECFG.EXE", configure::voicecfg_image(), configure::voicecfg_main});
  programs.push_back({"DWVSETUP.EXE", setup::dwvsetup_image(), setup::dwvsetup_main});
  programs.push_back({kKeytestFileName, keytest_image(), keytest_main});
  programs.push_back({kHostFileName, host_image(), host_entry(std::move(apps))});
  return programs;
}

std::shared_ptr<AppLink> register_suite(pc::Dos& dos) {
  auto apps = std::make_shared<AppLink>();
  // The table shares this pointer, so the link returned is the one HOST's entry holds. DOS gets
  // the name from the image, not file_name.
  for (auto& p : suite_programs(apps)) dos.register_program(p.image.program_name, p.entry);
  return apps;
}

bool write_suite_images(const std::filesystem::path& folder, std::string* error) {
  for (const auto& p : suite_programs()) {
    auto bytes = pc::encode_program_image(p.image);
    std::ofstream out(folder / p.file_name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open shows here too, since writing to an unopened stream leaves it failed. Files
    // written before the failure stay.
    if (!out) {
      if (error) *error = "cannot write " + (folder / p.file_name).string();
      return false;
    }
  }
  return true;
}

}  // namespace host
