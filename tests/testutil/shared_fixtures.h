// The read-only sample folder beside the checkout (ZARBEL_SHARED_DIR) is
// optional: a clone made anywhere else has none. Tests that read it skip,
// saying why, when it is absent. With ZARBEL_REQUIRE_SHARED=1 in the
// environment its absence fails them instead, so CI cannot lose them quietly.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testutil {

// Empty when the shared folder holds `rel` (a file or folder), else why not.
std::string shared_absent_reason(const std::string& rel);
// ZARBEL_REQUIRE_SHARED is set to something other than "" or "0".
bool shared_required();

// The one parameter a suite over shared files gets when they are absent, so
// that the suite is still instantiated and its test reports the skip.
inline constexpr const char* kSharedAbsentParam = "SharedFolderAbsent";

}  // namespace testutil

// Skips (or, when required, fails) the current test when `rel` is missing
// from the shared folder.
#define ZARBEL_NEED_SHARED(rel)                                                \
  do {                                                                         \
    const std::string zarbel_why_ = ::testutil::shared_absent_reason(rel);     \
    if (!zarbel_why_.empty()) {                                                \
      if (::testutil::shared_required()) FAIL() << zarbel_why_;                \
      GTEST_SKIP() << zarbel_why_;                                             \
    }                                                                          \
  } while (0)
