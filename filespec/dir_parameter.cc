/*
 * Turns the values given for one positional parameter into resolved FileSpec records. Each value
 * passes the length check and the marker splitting before resolve_spec, so the resolver gets text
 * with the recursion marker already taken out. The first bad value prints its message and ends the
 * call.
 */
#include "filespec/dir_parameter.h"

#include <cstring>

#include "cli/parser.h"
#include "cli/status.h"
#include "filespec/markers.h"
#include "filespec/resolve.h"

namespace {

// Room for any value the command text can hold, so that a value too long for
// a record is still seen whole and named in the message.
constexpr size_t kValueBufferSize = 520;

}  // namespace

int get_dir_parameter(Host& host, const char* name, int16_t* count, FileSpec* specs, const char* facility) {
  int16_t filled = 0;
  if (cli_present(name) != STS_PRESENT) {
    *count = 0;
    return 1;
  }
  char value[kValueBufferSize];
  while (filled < kMaxSpecValues) {
    value[0] = '\0';
    StatusCode got = cli_get_value(name, value, sizeof value);
    if (got != STS_NORMAL && got != STS_COMMA && got != STS_CONCAT) {
      report_status(got, facility, 0);
      return 0;
    }
    FileSpec* spec = &specs[filled];
    // Checked first because the copy into raw has no bound of its own: 80 characters fit with the
    // NUL, 81 do not.
    if (std::strlen(value) >= kSpecTextSize) {
      report_status(STS_INVDIRECTORY, facility, 1, value);
      return 0;
    }
    std::memcpy(spec->raw, value, std::strlen(value) + 1);
    if (!collapse_one_level(value, spec) || !split_recursion_marker(spec)) {
      report_status_naming(STS_INVDIRECTORY, facility, spec->raw);
      return 0;
    }
    ResolveResult result = resolve_spec(host, spec->text, spec->text, sizeof spec->text);
    if (result != RESOLVED_DIRECTORY && result != RESOLVED_FILE) {
      // The message names only the variable: ZBT_UNSET:\X is cut to ZBT_UNSET.
      if (result == STS_NOTENV) {
        char* colon = std::strchr(value, ':');
        if (colon != nullptr) *colon = '\0';
      }
      report_status(result, facility, 1, value);
      return 0;
    }
    ++filled;
    // STS_NORMAL marks the last value; the other two accepted codes announce another.
    if (got == STS_NORMAL) break;
  }
  *count = filled;
  return 1;
}
