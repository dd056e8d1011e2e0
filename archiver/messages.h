// Every message the archiver prints, in one table. Names (%1) are inserted
// as stored (code page 932); a detail (%2) follows where the text has one.
// Messages go to standard error, one line each, flushed.
#pragma once

#include <initializer_list>
#include <string>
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
  kMemberLinkInWay,
  kMemberNotCreated,
  kTargetMissing,
  kNoMatch,
  kMembersFailed,
  kFileChangedStored,
  kSocketSkipped,
  kLinkOnWay,
  kNulInLine,
  kArchiveModeReset,
  kMemberNameChanged,
  kArchiveNoRoom,
  kScratchNoRoom,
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
  kRunSummary,
  kTestSummary,
  kOneFile,
  kManyFiles,
  kOneFolder,
  kManyFolders,
  kFilesAndFolders,
  kProgressLine,
  kProgressLineOpen,
};

// Prints the message with `name` for %1 and `detail` for %2.
void report(Msg m, std::string_view name = {}, std::string_view detail = {});

// The message's text with the n-th value (shown as printable_name shows
// names) for %n, n from 1 to 9.
std::string message_text(Msg m, std::initializer_list<std::string_view> values);
// The same as a line of its own: "LHA: " first, no line end.
std::string message_line(Msg m, std::initializer_list<std::string_view> values);

struct MemberHeader;
enum class DecodeOutcome;
// Reports a failed decode of member h with the message its outcome calls for.
void report_decode_failure(const MemberHeader& h, DecodeOutcome o);
