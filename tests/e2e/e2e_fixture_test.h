// End-to-end fixture: the real zarbel, KOLP.EXE and LHA.EXE on a temporary
// folder mapped as drive C (the build's bin folder first on PATH, on drive
// D so that the DOS PATH can carry it). The work directory is C:\work, the
// current directory C:\. Archives are read back with the peers a user has:
// lhasa, 7zz and bsdtar.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/testutil/reachable_bin.h"
#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace e2e {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::optional<std::string>>;
// Relative path ('/'-separated, UTF-8) to content.
using Files = std::map<std::string, std::string>;

inline std::string bin_dir() { return fs::path(testutil::bin_path("zarbel")).parent_path().string(); }

inline std::string host_path_env() {
  const char* p = std::getenv("PATH");
  return bin_dir() + ":" + (p ? p : "/usr/bin:/bin");
}

// Every regular file below root, by relative path. Symbolic links are
// listed with the content "-> target" so that a planted link shows.
inline Files snapshot(const std::string& root) {
  Files files;
  std::error_code ec;
  if (!fs::exists(root, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Lexically: fs::relative would resolve a link to where it points.
    std::string rel = it->path().lexically_relative(root).generic_string();
    if (it->is_symlink(ec)) {
      files[rel] = "-> " + fs::read_symlink(it->path(), ec).string();
    } else if (it->is_regular_file(ec)) {
      files[rel] = testutil::read_file(it->path().string());
    }
  }
  return files;
}

inline std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

inline Files lower_names(const Files& files) {
  Files out;
  for (const auto& [k, v] : files) out[ascii_lower(k)] = v;
  return out;
}

// Text through iconv (cp932 <-> UTF-8 for names that lhasa writes raw).
inline std::string iconv_text(const std::string& text, const char* from, const char* to) {
  testutil::ProgramOptions o;
  o.stdin_data = text;
  auto r = testutil::run_program({"iconv", "-f", from, "-t", to}, o);
  return r.exit_code == 0 ? r.out : text;
}

// lhasa writes the stored cp932 bytes as they are: show the names in UTF-8.
inline Files cp932_names_to_utf8(const Files& files) {
  // One iconv run for all names: one name a line.
  std::string names;
  for (const auto& [k, v] : files) names += k + "\n";
  testutil::ProgramOptions o;
  o.stdin_data = names;
  auto r = testutil::run_program({"iconv", "-f", "CP932", "-t", "UTF-8"}, o);
  Files out;
  if (r.exit_code != 0) {  // some name is no cp932: one at a time
    for (const auto& [k, v] : files) out[iconv_text(k, "CP932", "UTF-8")] = v;
    return out;
  }
  const std::string& converted = r.out;
  size_t pos = 0;
  for (const auto& [k, v] : files) {
    size_t end = converted.find('\n', pos);
    if (end == std::string::npos) return files;  // not convertible: keep the bytes
    out[converted.substr(pos, end - pos)] = v;
    pos = end + 1;
  }
  return out;
}

inline std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

inline std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Files keyed by path, shown one per line with sizes (for readable diffs).
inline std::string describe(const Files& files) {
  std::string s;
  for (const auto& [k, v] : files) {
    s += k + " (" + std::to_string(v.size()) + " bytes";
    if (v.size() <= 40) s += ": " + v;
    s += ")\n";
  }
  return s;
}

// Pseudo-random but half compressible content of `size` bytes.
inline std::string mixed_content(size_t size, unsigned seed) {
  std::string s;
  s.reserve(size);
  uint32_t x = seed * 2654435761u + 1;
  while (s.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    if ((x >> 8) % 3 == 0) {
      s += "line " + std::to_string(s.size() % 977) + " of the big file\n";
    } else {
      for (int i = 0; i < 16 && s.size() < size; ++i) s += static_cast<char>((x >> (i % 4) * 8) ^ i);
    }
  }
  s.resize(size);
  return s;
}

// Incompressible bytes.
inline std::string random_bytes(size_t size, uint64_t seed) {
  std::string s(size, '\0');
  uint64_t x = 88172645463325252ull ^ seed;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    s[i] = static_cast<char>(x >> 32);
  }
  return s;
}

inline int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
// Noon on 10 June some years back: old enough for any /SINCE of this week.
inline int64_t years_ago(int years) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return testutil::local_time(tm.tm_year + 1900 - years, 6, 10);
}

class E2E : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.mkdir("work");
    tree_.mkdir("out");
    // mkdtemp makes the root private; other users run the programs in some tests.
    ::chmod(tree_.path().c_str(), 0755);
  }

  std::string at(const std::string& rel) const { return tree_.at(rel); }

  Env env() const {
    Env e;
    e["DOSDRIVES"] = "C=" + tree_.path() + ";D=/";
    e["TMP"] = "C:\\work";
    e["PATH"] = host_path_env();
    e["LC_ALL"] = "C.UTF-8";
    return e;
  }

  testutil::ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                              Env extra = {}, const std::string& cwd_rel = "") const {
    std::vector<std::string> argv{testutil::bin_path(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    Env e = env();
    for (auto& [k, v] : extra) e[k] = v;
    testutil::ProgramOptions o;
    o.env = e;
    o.cwd = at(cwd_rel);
    o.timeout_seconds = 300;
    return testutil::run_program(argv, o);
  }

  testutil::ProgramResult zarbel(const std::vector<std::string>& args, Env extra = {},
                                 const std::string& cwd_rel = "") const {
    return run("zarbel", args, std::move(extra), cwd_rel);
  }

  // Root ignores file modes: a file nobody may read needs another user.
  static bool can_run_as_nobody() { return ::geteuid() == 0 && testutil::have_command("setpriv"); }
  // The programs run from copies any user can reach, wherever the checkout
  // lives; their folder leads PATH so that zarbel finds its companions there.
  testutil::ProgramResult zarbel_as_nobody(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  testutil::reachable_bin_path("zarbel")};
    argv.insert(argv.end(), args.begin(), args.end());
    testutil::ProgramOptions o;
    o.env = env();
    const char* host_path = std::getenv("PATH");
    o.env["PATH"] = testutil::reachable_bin_dir() + ":" + (host_path ? host_path : "/usr/bin:/bin");
    o.cwd = at("");
    return testutil::run_program(argv, o);
  }

  // A host peer (lhasa, 7zz, bsdtar) in folder `cwd_rel`.
  testutil::ProgramResult peer(const std::vector<std::string>& argv, const std::string& cwd_rel = "") const {
    testutil::ProgramOptions o;
    o.cwd = at(cwd_rel);
    o.env["LC_ALL"] = "C.UTF-8";
    return testutil::run_program(argv, o);
  }

  // Extracts archive (host path) with each peer into a fresh folder and
  // expects exactly `want` (names compared without regard to ASCII case,
  // since lhasa lower-cases all-upper-case DOS names).
  void expect_peers_read(const std::string& archive, const Files& want, const std::string& label) {
    for (const char* p : {"lhasa", "7zz", "bsdtar"}) {
      if (!testutil::have_command(p)) {
        ADD_FAILURE() << p << " is not installed (scripts/test.sh installs it)";
        return;
      }
    }
    const Files want_lower = lower_names(want);
    {
      std::string dir = label + "-lhasa";
      tree_.mkdir(dir);
      auto r = peer({"lhasa", "xq", archive}, dir);
      EXPECT_EQ(0, r.exit_code) << r.out << r.err;
      EXPECT_EQ(describe(want_lower), describe(lower_names(cp932_names_to_utf8(snapshot(at(dir))))))
          << "lhasa x of " << label;
      EXPECT_TRUE(lower_names(cp932_names_to_utf8(snapshot(at(dir)))) == want_lower) << "lhasa bytes";
      auto t = peer({"lhasa", "t", archive});
      EXPECT_EQ(0, t.exit_code) << t.out << t.err;
    }
    {
      auto r = peer({"7zz", "t", archive});
      EXPECT_EQ(0, r.exit_code) << r.out << r.err;
      EXPECT_NE(std::string::npos, r.out.find("Everything is Ok")) << r.out;
    }
    {
      auto t = peer({"bsdtar", "--options", "hdrcharset=CP932", "-tf", archive});
      EXPECT_EQ(0, t.exit_code) << t.err;
      std::vector<std::string> names;
      for (const auto& [k, v] : want) names.push_back(k);
      std::sort(names.begin(), names.end());
      std::vector<std::string> listed;
      for (const auto& l : sorted_lines(t.out))
        if (l.back() != '/') listed.push_back(l);  // directory entries
      EXPECT_EQ(join(names), join(listed)) << "bsdtar -t of " << label;
      std::string dir = label + "-bsdtar";
      tree_.mkdir(dir);
      auto x = peer({"bsdtar", "--options", "hdrcharset=CP932", "-xf", archive}, dir);
      EXPECT_EQ(0, x.exit_code) << x.err;
      EXPECT_TRUE(snapshot(at(dir)) == want) << "bsdtar -x of " << label << ":\n"
                                             << describe(snapshot(at(dir)));
    }
  }

  // The bytes of a host file, or nullopt when there is none.
  std::optional<std::string> bytes_of(const std::string& rel) const {
    if (!tree_.exists(rel)) return std::nullopt;
    return tree_.read(rel);
  }

  testutil::TempTree tree_;
};

// Files of `files` whose path begins with prefix, with the prefix taken off.
inline Files below(const Files& files, const std::string& prefix) {
  Files out;
  for (const auto& [k, v] : files)
    if (k.compare(0, prefix.size(), prefix) == 0) out[k.substr(prefix.size())] = v;
  return out;
}

inline Files with_prefix(const Files& files, const std::string& prefix) {
  Files out;
  for (const auto& [k, v] : files) out[prefix + k] = v;
  return out;
}

}  // namespace e2e
