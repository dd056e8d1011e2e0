#include "config/program_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/dosview/drives.h"
#include "tests/testutil/temp_tree.h"

namespace {

std::string dos(const std::string& host) {
  std::string d;
  EXPECT_TRUE(host_to_dos(host, &d)) << host;
  return d;
}

class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    const char* old = getenv("PATH");
    if (old) saved_ = old;
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() {
    if (saved_) setenv("PATH", saved_->c_str(), 1);
    else unsetenv("PATH");
  }

 private:
  std::optional<std::string> saved_;
};

TEST(ProgramDirectory, FromEachFormOfArgumentZero) {
  testutil::TempTree tree;
  tree.write("bin/zarbel", "");
  const std::string bin = dos(tree.at("bin"));
  EXPECT_EQ(program_directory(tree.at("bin/zarbel").c_str()), bin + "\\");
  EXPECT_EQ(program_directory("build/bin/zarbel"), "build/bin/");
  EXPECT_EQ(program_directory("C:\\TOOLS\\ZARBEL.EXE"), "C:\\TOOLS\\");
  EXPECT_EQ(program_directory("D:ZARBEL.EXE"), "D:");
  EXPECT_EQ(program_directory(""), "");
  EXPECT_EQ(program_directory(nullptr), "");
}

TEST(ProgramDirectory, BareNameIsLookedForOnThePath) {
  testutil::TempTree tree;
  tree.write("bin/zarbel", "");
  tree.mkdir("empty");
  ScopedPath path(tree.at("empty") + ":" + tree.at("bin"));
  EXPECT_EQ(program_directory("zarbel"), dos(tree.at("bin")) + "\\");
  EXPECT_EQ(program_directory("nowhere"), "");
}

}  // namespace
