/*
 * Maps a failed member result to one message code, and reports a failed archive write differently
 * when the writer ran out of room.
 */
#include "archiver/add/add_failures.h"

#include "platform/files/snapshot_input.h"

Msg failure_message(const CompressResult& r) {
  switch (r.outcome) {
    case CompressResult::kIsDirectory: return Msg::kChangedType;
    case CompressResult::kReadError: return Msg::kFileReadError;
    default: break;
  }
  // Reached only when the outcome settled nothing: kOpenFailed with kMissing gives kFileMissing,
  // with kError it falls through to kFileUnreadable.
  switch (r.open_status) {
    case SnapshotOpen::kMissing: return Msg::kFileMissing;
    case SnapshotOpen::kSocket: return Msg::kSocketSkipped;
    case SnapshotOpen::kLinkOnWay: return Msg::kLinkOnWay;
    case SnapshotOpen::kNotRegular: return Msg::kChangedType;
    default: return Msg::kFileUnreadable;
  }
}

void report_write_failure(const ArchiveWriter& w, const std::string& archive) {
  if (w.out_of_room()) {
    report(Msg::kArchiveNoRoom, archive);
  } else {
    report(Msg::kArchiveNotWritten, archive, "write error");
  }
}
