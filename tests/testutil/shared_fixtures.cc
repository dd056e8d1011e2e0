/*
 * Tells a test whether its shared sample can be used, from a stat of the path and one environment
 * variable.
 */
#include "tests/testutil/shared_fixtures.h"

#include <sys/stat.h>

#include <cstdlib>

#include "tests/testutil/run_program.h"

namespace testutil {

std::string shared_absent_reason(const std::string& rel) {
  const std::string path = shared_path(rel);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return "";
  return "the shared sample folder is absent (" + path +
         " not found); configure with -DZARBEL_SHARED_DIR=<folder> to run this test";
}

bool shared_required() {
  const char* v = std::getenv("ZARBEL_REQUIRE_SHARED");
  // Just "0" turns it off; "false" still counts as set.
  return v && *v && std::string(v) != "0";
}

}  // namespace testutil
