/*
 * Gives a test its own folder on disk and the file helpers that work in it. The constructor makes
 * a unique root, the methods turn relative names into host paths through at(), and the destructor
 * deletes the lot. The free functions take full host paths, and write() and read() rest on them.
 */
#include "tests/testutil/temp_tree.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testutil {

TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the XXXXXX in this buffer, so the string then holds the real folder name.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zbtest.XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
}

TempTree::~TempTree() {
  std::error_code ec;
  // Tests may leave unreadable folders behind; give rights back first.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The chmod comes before the iterator steps on, since that step opens the folder. Links are
    // passed over because chmod would follow them and change the target.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(root_.c_str(), 0755);
  fs::remove_all(root_, ec);
}

std::string TempTree::at(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

void TempTree::write(const std::string& rel, const std::string& content) const {
  fs::path p = at(rel);
  fs::create_directories(p.parent_path());
  write_file(p.string(), content);
}

void TempTree::mkdir(const std::string& rel) const { fs::create_directories(at(rel)); }

void TempTree::set_mtime(const std::string& rel, int64_t t) const {
  struct timeval tv[2];
  tv[0].tv_sec = tv[1].tv_sec = static_cast<time_t>(t);
  tv[0].tv_usec = tv[1].tv_usec = 0;
  // lutimes stamps a symbolic link itself, not its target.
  if (::lutimes(at(rel).c_str(), tv) != 0) throw std::runtime_error("lutimes failed: " + rel);
}

std::string TempTree::read(const std::string& rel) const { return read_file(at(rel)); }

bool TempTree::exists(const std::string& rel) const {
  struct stat st;
  // With lstat a dangling link still exists.
  return ::lstat(at(rel).c_str(), &st) == 0;
}

std::string read_file(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& host_path, const std::string& content) {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + host_path);
}

void write_script(const std::string& host_path, const std::string& body) {
  write_file(host_path, "#!/bin/sh\n" + body);
  ::chmod(host_path.c_str(), 0755);
}

int64_t local_time(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm = {};
  // struct tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value makes mktime work out whether daylight saving applies.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

}  // namespace testutil
