/*
 * Chooses the work directory and stores it for the run. make_work_dir applies the rules to values
 * it is handed, while settle_work_dir fetches those values, prints a message on failure and fills
 * the caller's buffer.
 */
#include "driver/work_dir.h"

#include <cstring>

#include "common/sjis.h"
#include "driver/pipeline_messages.h"
#include "driver/run_settings.h"
#include "platform/dosview/drives.h"
#include "platform/dosview/env.h"

WorkDirResult make_work_dir(const std::optional<std::string>& tmp, const char* current_dir,
                            std::string* out) {
  std::string dir;
  if (tmp) {
    dir = *tmp;
  } else if (current_dir) {
    dir = current_dir;
  } else {
    out->clear();
    return WorkDirResult::kNoCurrentDir;
  }
  // The second byte of a double-byte character may be 0x5C: only a
  // single-byte backslash ends the directory.
  bool ends_in_separator = !dir.empty() && dir.back() == '\\' &&
                           sjis_class_at(dir.c_str(), dir.size() - 1) == SJIS_SINGLE;
  if (!ends_in_separator) dir.push_back('\\');
  // Measured with the backslash added: 79 characters plus a backslash fit, but 80 without one
  // become 81 and are refused.
  if (dir.size() > kWorkDirSize - 1) {
    *out = dir;
    return WorkDirResult::kTooLong;
  }
  *out = dir;
  return WorkDirResult::kOk;
}

int settle_work_dir(Host& host, char* work_dir, size_t size) {
  std::optional<std::string> tmp = env_get(host, "TMP");
  // The current directory is asked for only without TMP, so an unreadable one does not stop a run
  // that has TMP set.
  const char* cwd = tmp ? nullptr : full_current_dir(0);
  std::string dir;
  switch (make_work_dir(tmp, cwd, &dir)) {
    case WorkDirResult::kNoCurrentDir:
      print_pipeline_message(PipelineMsg::kNoCurrentDir);
      return 0;
    case WorkDirResult::kTooLong:
      print_pipeline_message(PipelineMsg::kWorkDirTooLong, {dir});
      return 0;
    case WorkDirResult::kOk:
      break;
  }
  // The caller's buffer may be smaller than kWorkDirSize; the 1 is for the NUL.
  if (dir.size() + 1 > size) {
    print_pipeline_message(PipelineMsg::kWorkDirTooLong, {dir});
    return 0;
  }
  std::memcpy(work_dir, dir.c_str(), dir.size() + 1);
  return 1;
}
