// The manual page beside the binary, as `man -l` shows it: every option of
// `dwpc --help` and dwpc's own prefix keys are in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "e2e_support.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

TEST(DwpcManual, ManShowsThePageBesideTheBinaryWithEveryOption) {
  const std::string man = find_tool("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed";
  const std::filesystem::path page = std::filesystem::path(dwpc_binary()).parent_path() / "dwpc.1";
  ASSERT_TRUE(std::filesystem::exists(page)) << page;
  const ProcessResult shown =
      run_process({"/bin/sh", "-c", "MANWIDTH=200 " + man + " -l " + page.string()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // man may set the page with hyphens as U+2010 and the like.
  std::string text = std::regex_replace(shown.out, std::regex("\xE2\x80[\x90-\x92]"), "-");

  const ProcessResult help = run_process({dwpc_binary(), "--help"});
  std::set<std::string> options;
  const std::regex option("(--[a-z][a-z0-9-]+)");
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it)
    options.insert((*it)[1]);
  options.erase("--help");
  EXPECT_GT(options.size(), 10u);
  for (const std::string& o : options)
    EXPECT_NE(text.find(o), std::string::npos) << o << " is not in the page";
  for (const char* part :
       {"send files", "receive files", "quit dwpc", "ESC twice cancels", "NAME.part"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace e2e
