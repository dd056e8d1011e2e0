// Test helpers for the archiver's end-to-end tests: running LHA.EXE and the
// peer readers (lhasa, 7zz, bsdtar), and reading back extracted trees.
// Included by *_test.cc files only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_tree.h"

namespace lha_test {

namespace fs = std::filesystem;

// Runs LHA.EXE in `cwd` (drive C is the host root, so relative DOS paths
// work from there).
inline testutil::ProgramResult run_lha(const std::vector<std::string>& args, const std::string& cwd,
                                       std::map<std::string, std::optional<std::string>> env = {}) {
  std::vector<std::string> argv{testutil::bin_path("LHA.EXE")};
  argv.insert(argv.end(), args.begin(), args.end());
  testutil::ProgramOptions o;
  o.cwd = cwd;
  o.env = std::move(env);
  o.env["DOSDRIVES"] = std::nullopt;
  return testutil::run_program(argv, o);
}

inline testutil::ProgramResult run_in(const std::vector<std::string>& argv, const std::string& cwd) {
  testutil::ProgramOptions o;
  o.cwd = cwd;
  return testutil::run_program(argv, o);
}

// Standard error of a run of a, x, e or t without its closing summary line
// (which holds the time the run took).
inline std::string without_summary(const std::string& err) {
  size_t end = err.size();
  if (end > 0 && err[end - 1] == '\n') --end;
  size_t start = err.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  if (err.compare(start, 5, "LHA: ") != 0 || err.find(" read, ", start) == std::string::npos) return err;
  return err.substr(0, start);
}

// Relative path -> content of every regular file below `root`; directories
// as "path/" with empty content. Names as the host has them.
inline std::map<std::string, std::string> read_tree(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = it->path().lexically_relative(root).string();
    if (it->is_symlink()) out[rel + "@"] = "";
    else if (it->is_directory()) out[rel + "/"] = "";
    else out[rel] = testutil::read_file(it->path().string());
  }
  return out;
}

inline std::string lower_ascii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The same tree with ASCII-lower-cased names (lhasa lower-cases some names).
inline std::map<std::string, std::string> lower_names(const std::map<std::string, std::string>& t) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : t) out[lower_ascii(k)] = v;
  return out;
}

// Only the files (directory entries dropped).
inline std::map<std::string, std::string> files_only(const std::map<std::string, std::string>& t) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : t) {
    if (k.empty() || k.back() != '/') out[k] = v;
  }
  return out;
}

// Names and sizes, for failure messages (contents can be large).
inline std::string describe(const std::map<std::string, std::string>& t) {
  std::string s;
  for (const auto& [k, v] : t) s += "  " + k + " (" + std::to_string(v.size()) + " bytes)\n";
  return s;
}

enum class Peer { kLhasa, kSevenZip, kBsdtar };
inline const char* peer_name(Peer p) {
  return p == Peer::kLhasa ? "lhasa" : p == Peer::kSevenZip ? "7zz" : "bsdtar";
}

// Extracts `archive` (host path) with a peer into a fresh folder `dest`.
inline testutil::ProgramResult peer_extract(Peer p, const std::string& archive, const std::string& dest) {
  fs::create_directories(dest);
  switch (p) {
    case Peer::kLhasa: return run_in({"lhasa", "xf", archive}, dest);
    case Peer::kSevenZip: return run_in({"7zz", "x", "-y", "-o" + dest, archive}, dest);
    case Peer::kBsdtar:
      return run_in({"bsdtar", "--options", "hdrcharset=CP932", "-xf", archive, "-C", dest}, dest);
  }
  return {};
}

// A peer's test command, which must succeed for an archive we wrote.
inline testutil::ProgramResult peer_test(Peer p, const std::string& archive) {
  switch (p) {
    case Peer::kLhasa: return run_in({"lhasa", "t", archive}, "/");
    case Peer::kSevenZip: return run_in({"7zz", "t", archive}, "/");
    case Peer::kBsdtar: return run_in({"bsdtar", "--options", "hdrcharset=CP932", "-tf", archive}, "/");
  }
  return {};
}

inline bool have_peer(Peer p) { return testutil::have_command(peer_name(p)); }

}  // namespace lha_test
