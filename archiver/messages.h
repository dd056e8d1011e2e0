// Every message the archiver prints, in one table. Names (%1) are inserted
// as stored (code page 932); a detail (%2) follows where the text has one.
// Messages go to standard error, one line each, flushed.
#pragma once

#include <string_view>

enum class Msg {
  kUsage,
  kBadCommandLine,
  kNoResponseFile,
  kResponseReadError,
  kFileMissing,
  kFileUnreadable,
  kFileReadError,
  kFileChanged,
  kNameNotStorable,
  kDuplicateName,
  kDirNeedsX,
  kDirUnreadable,
  kLinkNotFollowed,
  kSkipArchiveItself,
  kNothingToAdd,
  kArchiveMissing,
  kArchiveUnreadable,
  kArchiveBroken,
  kArchiveNotWritten,
  kArchiveUnchanged,
  kArchiveBusy,
  kFilesFailed,
  kTooLarge,
  kMemberCrc,
  kMemberData,
  kMemberMethod,
  kMemberRefused,
  kMemberRooted,
  kMemberSymlink,
  kMemberLinkInWay,
  kMemberNotCreated,
  kTargetMissing,
  kNoMatch,
  kMembersFailed,
  kFileChangedStored,
  kLinkRefused,
  kNotRegular,
  kChangedType,
  kNoEndMark,
  kJunkDropped,
  kFilesLeftOut,
  kNothingTaken,
  kSkipSideFile,
  kArchiveDamaged,
  kArchiveNoEndMark,
  kBytesAfterEnd,
  kMemberNoTarget,
  kLinkNoTarget,
  kHiddenMembers,
  kHeaderAfterEnd,
};

// Prints the message with `name` for %1 and `detail` for %2.
void report(Msg m, std::string_view name = {}, std::string_view detail = {});
