#pragma once
// A drive C: for the benchmarks that run the suite as a user does: the
// suite's programs written out, and KTMODEM.EXE's settings block changed in
// the file, as KTMODEM's configuration program changes it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/suite.h"
#include "ktmodem/ktmodem_data.h"
#include "ktvoice/ktvoice_data.h"
#include "pc/program_image.h"

namespace bench {

// Lets `edit` change the data block of program `exe` (a file on `drive`) in
// the file, its layout `Data`; false (with a line on stderr from `who` naming
// `block`) when the file has no such block.
template <typename Data>
bool edit_image_data(const std::filesystem::path& drive, const char* exe, const char* block,
                     const char* who, const std::function<void(Data&)>& edit) {
  const std::filesystem::path path = drive / exe;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto image = pc::decode_program_image(bytes);
  if (!image || image->data.size() != sizeof(Data)) {
    std::fprintf(stderr, "%s: %s has no %s to change\n", who, exe, block);
    return false;
  }
  Data data;
  std::memcpy(&data, image->data.data(), sizeof data);
  edit(data);
  std::memcpy(image->data.data(), &data, sizeof data);
  const std::vector<std::uint8_t> patched = pc::encode_program_image(*image);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(patched.data()),
             static_cast<std::streamsize>(patched.size()));
  return true;
}

// Writes the suite's programs to `drive` and lets `edit` change KTMODEM.EXE's
// data; false (with a line on stderr from `who`) when either fails.
inline bool write_suite_with_ktmodem(const std::filesystem::path& drive, const char* who,
                                     const std::function<void(modem::KtModemData&)>& edit) {
  std::string error;
  if (!host::write_suite_images(drive, &error)) {
    std::fprintf(stderr, "%s: %s\n", who, error.c_str());
    return false;
  }
  return edit_image_data<modem::KtModemData>(drive, "KTMODEM.EXE", "settings block", who, edit);
}

// Lets `edit` change the data of KTVOICE.EXE on `drive`, as voicecfg does;
// false (with a line on stderr from `who`) when it cannot.
inline bool edit_ktvoice(const std::filesystem::path& drive, const char* who,
                         const std::function<void(voice::KtVoiceData&)>& edit) {
  return edit_image_data<voice::KtVoiceData>(drive, "KTVOICE.EXE", "data block", who, edit);
}

}  // namespace bench
