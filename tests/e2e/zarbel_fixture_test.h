// End-to-end fixture: the real zarbel binary with fake companions written as
// shell scripts. Drive C is the temp root, so C:\X\Y is <root>/X/Y; the
// scripts translate DOS paths back with FAKE_ROOT.
//   <root>/fake   KOLP.EXE / LHA.EXE on PATH, and what they record
//   <root>/work   TMP, the work directory C:\work
//   <root>/cwd    the current directory C:\cwd
//   <root>/DATA   a start directory
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace zarbel_e2e {

using Lines = std::vector<std::string>;
using Env = std::map<std::string, std::optional<std::string>>;

// Reads "\X\Y" or "C:\X\Y" into "$FAKE_ROOT/X/Y".
constexpr const char* kDosToHost =
    "host() { printf '%s' \"$FAKE_ROOT\"; printf '%s' \"$1\" | sed -e 's/^[A-Za-z]://' -e "
    "'s|\\\\|/|g'; }\n";

inline std::string kolp_script(const std::string& record_dir, const std::string& who) {
  return std::string(kDosToHost) + "d='" + record_dir + "'\n" +
         "printf '%s\\n' '" + who + "' > \"$d/kolp_who.txt\"\n"
         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/kolp_args.txt\"\n"
         "res=$(host \"${1#@}\")\n"
         "cp \"$res\" \"$d/kolp_res.txt\"\n"
         "out=$(host \"$(sed -n 's|^/OUT=||p' \"$res\")\")\n"
         "[ -n \"$KOLP_LIMIT\" ] && ulimit -S -f unlimited\n"
         "[ -z \"$KOLP_NO_LIST\" ] && [ -f \"$d/list.txt\" ] && cp \"$d/list.txt\" \"$out\"\n"
         "[ -n \"$KOLP_KILL\" ] && kill -9 $$\n"
         "exit ${KOLP_EXIT:-0}\n";
}

inline std::string lha_script(const std::string& record_dir) {
  return std::string(kDosToHost) + "d='" + record_dir + "'\n" +
         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/lha_args.txt\"\n"
         "for a in \"$@\"; do case \"$a\" in @*) cp \"$(host \"${a#@}\")\" \"$d/lha_res.txt\";; "
         "esac; done\n"
         "echo 'LHA OUTPUT'\n"
         "[ -n \"$LHA_KILL\" ] && kill -9 $$\n"
         "exit ${LHA_EXIT:-0}\n";
}

inline Lines split_lines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline const std::string& cp(const char* utf8) { return cp932_text(utf8); }

class ZarbelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.mkdir("fake");
    tree_.mkdir("work");
    tree_.mkdir("cwd");
    tree_.mkdir("DATA");
    write_kolp("fake/KOLP.EXE", "path");
    testutil::write_script(tree_.at("fake/LHA.EXE"), lha_script(tree_.at("fake")));
    set_list("C:\\DATA\\A.TXT\n");
  }

  void write_kolp(const std::string& rel, const std::string& who) {
    testutil::write_script(tree_.at(rel), kolp_script(tree_.at("fake"), who));
  }
  void set_list(const std::string& list) { tree_.write("fake/list.txt", list); }

  // Forgets what the fakes recorded and empties the work directory, for
  // the next row of a table.
  void reset() {
    for (const char* f : {"kolp_who.txt", "kolp_args.txt", "kolp_res.txt", "lha_args.txt",
                          "lha_res.txt"}) {
      std::filesystem::remove(tree_.at(std::string("fake/") + f));
    }
    for (const std::string& f : work_files()) std::filesystem::remove(tree_.at("work/" + f));
  }

  Env base_env() const {
    return {{"DOSDRIVES", "C=" + tree_.path()},
            {"TMP", tree_.at("work")},
            {"PATH", tree_.at("fake") + ":/usr/bin:/bin"},
            {"FAKE_ROOT", tree_.path()},
            {"COMSPEC", std::nullopt},
            {"KOLP_EXIT", std::nullopt},
            {"KOLP_KILL", std::nullopt},
            {"KOLP_NO_LIST", std::nullopt},
            {"KOLP_LIMIT", std::nullopt},
            {"LHA_EXIT", std::nullopt},
            {"LHA_KILL", std::nullopt}};
  }

  // Runs zarbel with `args` in C:\cwd; `env` on top of base_env().
  testutil::ProgramResult zarbel(const Lines& args, const Env& env = {}) {
    return run_argv({testutil::bin_path("zarbel")}, args, env);
  }
  // The same through "sh -c" so that a file-size limit can be set first.
  testutil::ProgramResult zarbel_limited(const char* limit_blocks, const Lines& args,
                                         const Env& env = {}) {
    std::string script = std::string("trap '' XFSZ; ulimit -S -f ") + limit_blocks +
                         "; exec \"$0\" \"$@\"";
    return run_argv({"/bin/sh", "-c", script, testutil::bin_path("zarbel")}, args, env);
  }

  testutil::ProgramResult run_argv(Lines argv, const Lines& args, const Env& env) {
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::ProgramOptions o;
    o.cwd = tree_.at("cwd");
    o.env = base_env();
    for (const auto& [k, v] : env) o.env[k] = v;
    return testutil::run_program(argv, o);
  }

  std::set<std::string> files_in(const std::string& rel) const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tree_.at(rel))) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  std::set<std::string> work_files() const { return files_in("work"); }

  bool lister_ran() const { return tree_.exists("fake/kolp_args.txt"); }
  bool lha_ran() const { return tree_.exists("fake/lha_args.txt"); }
  Lines kolp_args() const { return split_lines(tree_.read("fake/kolp_args.txt")); }
  Lines kolp_response() const { return split_lines(tree_.read("fake/kolp_res.txt")); }
  Lines lha_args() const { return split_lines(tree_.read("fake/lha_args.txt")); }
  Lines lha_response() const { return split_lines(tree_.read("fake/lha_res.txt")); }
  std::string kolp_who() const { return tree_.read("fake/kolp_who.txt"); }

  testutil::TempTree tree_;
};

// The standard lister response file for the work directory C:\work.
inline Lines default_kolp_response() {
  return {"/BAT/NOHEAD/NOTRAIL", "/OUT=C:\\work\\_TEMP_.DAT", "/RECURSE", "/SORT=(NAME,DIR)",
          "/SINCE"};
}

}  // namespace zarbel_e2e
