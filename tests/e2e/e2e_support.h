#pragma once
// What the end-to-end tests share: running a program with pipes, temporary
// drive folders, and where dwpc was built.
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

std::string dwpc_binary();

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs argv[0] (a path) with argv, input on its standard input, in folder cwd
// (when given), and waits for it to end.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input = "",
                          const std::filesystem::path& cwd = {});

// A fresh folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
