// The command line of the game: what it refuses, through the real executable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/driver.h"

namespace q {
namespace {

TEST(Options, AnEmptySaveFolderIsRefused) {
  const char* argv[] = {"quillaro", "--headless", "--save-dir", ""};
  EXPECT_THROW(parse_options(4, const_cast<char**>(argv)), UsageError);
  // Through the executable: a message starting "error:" and exit code 2, before any file is touched.
  std::string cmd = std::string(QUILLARO_BINARY) + " --headless --save-dir '' 2>&1 </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  std::array<char, 256> buf;
  while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(out.rfind("error: --save-dir", 0), 0u) << out;
}

}  // namespace
}  // namespace q
