/*
 * Turns a message id and its values into text and prints it. message_text finds the id in a
 * constant table and fills in the numbered places; message_line puts the program's prefix before
 * that text. report sends such a line to standard error through print_line, which takes care of a
 * progress line on the same terminal, and report_decode_failure picks the message for a decode
 * outcome and passes it to report. No state is kept between calls.
 */
#include "archiver/messages.h"

#include "lzh/member_decode.h"

#include <cstdint>
#include <string>

#include "lzh/member_name.h"
#include "archiver/progress.h"
#include "platform/console.h"

namespace {

// The id is stored beside its text, so rows need not follow the order of the enum.
struct MessageText {
  Msg id;
  const char* text;
};

// report passes two values, so a text printed through it can use only %1 and %2; texts with higher
// numbers are built with message_text or message_line. The numbers name values, not positions, so
// a text may use %2 before %1. An id without a row here yields an empty text.
constexpr MessageText kMessages[] = {
    {Msg::kUsage,
     "usage: LHA a [-xrzno5] ARCHIVE [@RESPONSE] [FILE...] | LHA l|t [-v] ARCHIVE [NAME...] | "
     "LHA x|e ARCHIVE [DIR\\] [NAME...]"},
    {Msg::kBadCommandLine, "error: %2"},
    {Msg::kNoResponseFile, "error: cannot open the response file %1"},
    {Msg::kResponseReadError, "error: cannot read the response file %1"},
    {Msg::kFileMissing, "error: %1: no such file"},
    {Msg::kFileUnreadable, "error: %1: cannot be read"},
    {Msg::kFileReadError, "error: %1: read error"},
    {Msg::kFileChanged, "error: %1: changed while it was read"},
    {Msg::kNameNotStorable, "error: %1: cannot be stored (%2)"},
    {Msg::kDuplicateName, "error: %1: stored name %2 is already taken by another file"},
    {Msg::kDirNeedsX, "error: %1: a directory is stored only with -x or -r"},
    {Msg::kDirUnreadable, "error: %1: the directory cannot be read"},
    {Msg::kSkipArchiveItself, "warning: %1: the archive itself is not added"},
    {Msg::kNothingToAdd, "nothing to add; %1 not written"},
    {Msg::kArchiveMissing, "error: %1: no such archive"},
    {Msg::kArchiveUnreadable, "error: %1: the archive cannot be read"},
    {Msg::kArchiveBroken, "error: %1: broken archive (%2)"},
    {Msg::kArchiveNotWritten, "error: %1: the archive cannot be written (%2)"},
    {Msg::kArchiveUnchanged, "%1 is left as it was"},
    {Msg::kArchiveBusy, "%1: another run is writing this archive; waiting for it"},
    {Msg::kFilesFailed, "error: %2 file(s) cannot be added; %1 is not written"},
    {Msg::kTooLarge, "error: %1: too large for an archive member"},
    {Msg::kMemberCrc, "error: %1: CRC error"},
    {Msg::kMemberData, "error: %1: broken data (%2)"},
    {Msg::kMemberMethod, "error: %1: unknown method %2"},
    {Msg::kMemberRefused, "error: %1: not extracted (%2)"},
    {Msg::kMemberRooted, "warning: %1: absolute path, extracted below the target"},
    {Msg::kMemberLinkInWay, "error: %1: a symbolic link is in the way, not extracted"},
    {Msg::kMemberNotCreated, "error: %1: cannot be created (%2)"},
    {Msg::kTargetMissing, "error: %1: the target directory cannot be used"},
    {Msg::kNoMatch, "error: %1: no such member"},
    {Msg::kMembersFailed, "error: %2 member(s) of %1 failed"},
    {Msg::kFileChangedStored, "warning: %1: changed while it was read; the first %2 bytes are stored"},
    {Msg::kSocketSkipped, "warning: %1: a socket, not stored (it holds nothing to keep)"},
    {Msg::kLinkOnWay, "error: %1: not read (a folder on its path is a symbolic link another user could have made)"},
    {Msg::kNulInLine, "error: %1: a line of the response file holds a NUL byte, which no file name can hold"},
    {Msg::kArchiveModeReset,
     "warning: %1: the archive belonged to another user; the new one is yours, readable by you only (mode 0600)"},
    {Msg::kMemberNameChanged, "warning: %1: %2"},
    {Msg::kArchiveNoRoom, "error: %1: the archive cannot be written (no room on the disk for the new archive beside it)"},
    {Msg::kScratchNoRoom, "error: %1: the archive cannot be written (no room for a scratch file in %2)"},
    {Msg::kNotRegular, "error: %1: not a regular file"},
    {Msg::kChangedType, "error: %1: changed type since it was listed"},
    {Msg::kNoEndMark, "error: %1: broken archive (no end mark: it may be cut short)"},
    {Msg::kJunkDropped, "warning: %1: %2 byte(s) after the end mark are dropped"},
    {Msg::kFilesLeftOut, "error: %2 file(s) left out of %1"},
    {Msg::kNothingTaken, "error: no file could be taken; %1 not written"},
    {Msg::kSkipSideFile, "warning: %1: a working file of an archive update is not added"},
    {Msg::kArchiveDamaged, "error: %1: %2"},
    {Msg::kArchiveNoEndMark, "error: %1: no end mark, the archive may be cut short"},
    {Msg::kBytesAfterEnd, "warning: %1: %2 bytes after the end"},
    {Msg::kMemberNoTarget, "error: %1: symbolic link without a target, not extracted"},
    {Msg::kLinkNoTarget, "error: %1: symbolic link without a target"},
    {Msg::kHiddenMembers, "error: %1: members hidden behind the end mark begin at byte %2"},
    {Msg::kHeaderAfterEnd, "error: %1: a broken member header follows the end mark, at byte %2"},
    // %1 what was done, %2 read, %3 written, %4 ratio, %5 time, %6 left out
    {Msg::kRunSummary, "%1, %2 read, %3 written (%4), %5; %6 left out"},
    {Msg::kTestSummary, "%1, %2 read, %3 checked (%4), %5; %6 failed"},
    {Msg::kOneFile, "1 file"},
    {Msg::kManyFiles, "%1 files"},
    {Msg::kOneFolder, "1 folder"},
    {Msg::kManyFolders, "%1 folders"},
    {Msg::kFilesAndFolders, "%1 and %2"},
    // %1 files done, %2 of all, %3 bytes done, %4 of all, %5 share, %6 per second, %7 time left
    {Msg::kProgressLine, "%1/%2 files, %3/%4 (%5), %6/s, %7 left"},
    {Msg::kProgressLineOpen, "%1 files, %3, %6/s"},
};

}  // namespace

// The prefix is kept out of message_text because that also builds fragments, such as "1 file",
// which are then inserted into a longer line.
std::string message_line(Msg m, std::initializer_list<std::string_view> values) {
  return "LHA: " + message_text(m, values);
}

// Searches the table from the top and stops at the first row with the id, so a second row for the
// same id would never be used. For kFilesFailed with the values "a.lzh" and "3", %2 selects the
// second value and %1 the first, giving "3 file(s) cannot be added; a.lzh is not written" after
// "error: ".
std::string message_text(Msg m, std::initializer_list<std::string_view> values) {
  std::string line;
  for (const MessageText& t : kMessages) {
    if (t.id != m) continue;
    for (const char* p = t.text; *p; ++p) {
      // n is the value's index from 0, or SIZE_MAX for an ordinary character. Looking at p[1] is
      // in bounds even for a final '%', since it is then the terminator and fails the digit test.
      // Only one digit is read: %10 means %1 followed by a 0. A '%' without such a digit is
      // printed as it is.
      size_t n = p[0] == '%' && p[1] >= '1' && p[1] <= '9' ? static_cast<size_t>(p[1] - '1') : SIZE_MAX;
      if (n == SIZE_MAX) {
        line.push_back(*p);
        continue;
      }
      // The value goes straight to the output and is not scanned again, so a "%2" inside a file
      // name is not replaced by the detail. A place that has no value prints nothing.
      if (n < values.size()) line.append(printable_name(values.begin()[n]));
      // Steps from the '%' onto its digit; the loop's own step then passes the digit.
      ++p;
    }
    break;
  }
  return line;
}

// Both values are handed over even when the text has no place for them, which is harmless because
// only the text decides what is inserted. print_line adds the line end and takes the progress
// lock, so this must not be called with that lock held.
void report(Msg m, std::string_view name, std::string_view detail) {
  // Beside a progress line, which is cleared for it.
  print_line(ConsoleStream::kErr, message_line(m, {name, detail}));
}

// Call this only after a failed decode: every outcome not named in the first three branches,
// success included, would be reported as broken data. The same fallback gives a newly added
// outcome a message, with its wording taken from decode_outcome_text.
void report_decode_failure(const MemberHeader& h, DecodeOutcome o) {
  if (o == DecodeOutcome::kCrcError) report(Msg::kMemberCrc, h.path);
  else if (o == DecodeOutcome::kUnknownMethod) report(Msg::kMemberMethod, h.path, h.method);
  else if (o == DecodeOutcome::kWriteError) report(Msg::kMemberNotCreated, h.path, "write error");
  else report(Msg::kMemberData, h.path, decode_outcome_text(o));
}
