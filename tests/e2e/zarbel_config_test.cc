// PELTIX.INI found beside the program itself, wherever the program is
// started from.
#include <filesystem>

#include "tests/e2e/zarbel_fixture_test.h"

namespace zarbel_e2e {
namespace {

TEST_F(ZarbelRun, ConfigurationBesideTheProgramGivesDefaults) {
  // A copy of the program in its own folder, started through a symbolic link
  // on PATH by its bare name: only the host can tell where it lives.
  tree_.mkdir("prog");
  tree_.mkdir("links");
  std::filesystem::copy_file(testutil::bin_path("zarbel"), tree_.at("prog/zarbel"));
  std::filesystem::permissions(tree_.at("prog/zarbel"), std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(tree_.at("prog/zarbel"), tree_.at("links/zarbel"));
  tree_.write("prog/PELTIX.INI", "[zarbel]\n/HELP\n");
  Env env = base_env();
  env["PATH"] = tree_.at("links") + ":" + tree_.at("fake") + ":/usr/bin:/bin";
  testutil::ProgramOptions o;
  o.cwd = tree_.at("cwd");
  o.env = env;
  auto r = testutil::run_program({"zarbel", "C:\\DATA\\"}, o);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out.rfind("ZARBEL Version 1.2\n", 0), 0u) << r.out;
  EXPECT_FALSE(lister_ran());
}

}  // namespace
}  // namespace zarbel_e2e
