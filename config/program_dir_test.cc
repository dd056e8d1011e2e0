/*
 * Checks the directory derived from each form of argv[0], and the search for a bare name under a
 * host whose PATH is fixed.
 */
#include "config/program_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/dosview/drives.h"
#include "platform/host_posix.h"
#include "tests/testutil/fault_host.h"
#include "tests/testutil/temp_tree.h"

namespace {

std::string dos(const std::string& host) {
  std::string d;
  EXPECT_TRUE(host_to_dos(host, &d)) << host;
  return d;
}


TEST(ProgramDirectory, FromEachFormOfArgumentZero) {
  testutil::TempTree tree;
  tree.write("bin/zarbel", "");
  const std::string bin = dos(tree.at("bin"));
  EXPECT_EQ(program_directory(posix_host(), tree.at("bin/zarbel").c_str()), bin + "\\");
  // A relative path is not converted, so it keeps its slashes and gets no drive.
  EXPECT_EQ(program_directory(posix_host(), "build/bin/zarbel"), "build/bin/");
  EXPECT_EQ(program_directory(posix_host(), "C:\\TOOLS\\ZARBEL.EXE"), "C:\\TOOLS\\");
  // No directory is given, so no backslash follows: "D:\" would mean the root instead of the
  // drive's current directory.
  EXPECT_EQ(program_directory(posix_host(), "D:ZARBEL.EXE"), "D:");
  EXPECT_EQ(program_directory(posix_host(), ""), "");
  EXPECT_EQ(program_directory(posix_host(), nullptr), "");
}

TEST(ProgramDirectory, BareNameIsLookedForOnThePath) {
  testutil::TempTree tree;
  tree.write("bin/zarbel", "");
  tree.mkdir("empty");
  testutil::FaultHost host;
  // The first directory lacks the program, so the search has to go on to the second.
  host.fix_env("PATH", tree.at("empty") + ":" + tree.at("bin"));
  EXPECT_EQ(program_directory(host, "zarbel"), dos(tree.at("bin")) + "\\");
  EXPECT_EQ(program_directory(host, "nowhere"), "");
}

}  // namespace
