// Option text from PELTIX.INI, an "@" file or the command line reaches the
// archiver's command line, and through it maybe the command interpreter's
// stand-in. Shell syntax in it must stay text: no shell runs, no other
// program starts.
#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

class InjectionTest : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    tree_.write("tree/A.TXT", "data\n");
    tree_.write("X/precious.txt", "rm -rf X must never run\n");
    // Host commands an injected shell line would reach for: each leaves a mark.
    tree_.mkdir("trap");
    for (const char* name : {"sh", "bash", "dash", "rm", "touch", "id"})
      testutil::write_script(at("trap/") + name, "echo \"$0 $*\" >> '" + at("TRAPPED") + "'\n");
  }

  Env trapped_env() const {
    Env e = env();
    // The trap folder comes after the build's bin folder, before the host's.
    e["PATH"] = bin_dir() + ":" + at("trap") + ":" + host_path_env();
    return e;
  }

  // Paths (relative) of every file whose last component is `name`.
  std::vector<std::string> files_named(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& [k, v] : snapshot(at(""))) {
      size_t slash = k.rfind('/');
      if (k.substr(slash == std::string::npos ? 0 : slash + 1) == name) found.push_back(k);
    }
    return found;
  }
};

TEST_F(InjectionTest, ShellSyntaxInLhaOptionsStaysText) {
  const std::vector<std::string> values{
      "'-x >OUT;rm -rf X'",          "'$(touch PWNED)'",          "'`touch PWNED`'",
      "'x >PWNOUT | touch PWNED'",   "'x >`touch PWNED`'",        "'x >$(touch PWNED)'",
      "'x <A.TXT && touch PWNED'",   "'x >OUT ; touch PWNED ; '", "'x >>OUT `id` $HOME'",
  };
  enum Source { kIni, kAtFile, kArgument };
  for (const std::string& value : values) {
    for (Source source : {kIni, kAtFile, kArgument}) {
      const char* names[] = {"PELTIX.INI", "@ file", "argument"};
      SCOPED_TRACE(std::string(names[source]) + ": /LHA=" + value);
      std::vector<std::string> args;
      tree_.write("PELTIX.INI", "");
      if (source == kIni) tree_.write("PELTIX.INI", "[zarbel]\n/LHA=" + value + "\n");
      if (source == kAtFile) {
        tree_.write("OPTS.CMD", "/LHA=" + value + "\n");
        args.push_back("@C:\\OPTS.CMD");
      }
      if (source == kArgument) args.push_back("/LHA=" + value);
      args.push_back("C:\\tree\\...\\");
      args.push_back("C:\\out\\A.LZH");

      auto r = zarbel(args, trapped_env());
      EXPECT_EQ(0, r.signal);
      EXPECT_FALSE(tree_.exists("TRAPPED")) << "a host command ran: " << tree_.read("TRAPPED");
      EXPECT_TRUE(files_named("PWNED").empty()) << files_named("PWNED")[0];
      EXPECT_EQ("rm -rf X must never run\n", tree_.read("X/precious.txt"));
      std::error_code ec;
      fs::remove(at("TRAPPED"), ec);
    }
  }
}

TEST_F(InjectionTest, OptionsThatAreNoSwitchAreRefusedByTheArchiver) {
  // A value that the archiver cannot take as switches fails the run with
  // its message; nothing is archived under a wrong name.
  auto r = zarbel({"/LHA='$(touch PWNED)'", "C:\\tree\\...\\", "C:\\out\\A.LZH"}, trapped_env());
  EXPECT_EQ(1, r.exit_code);
  EXPECT_NE(std::string::npos, r.err.find("LHA")) << r.err;
  EXPECT_FALSE(tree_.exists("out/A.LZH"));
}

}  // namespace
}  // namespace e2e
