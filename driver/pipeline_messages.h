// The progress and error lines that the driver prints itself (not status
// messages): cp932 bytes, the coloured ones between ESC "[33m" and ESC "[m".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/files/own_file.h"

enum class PipelineMsg {
  kOutputNotCreated,      // %s: the file (lock or response file)
  kWriteError,            // English only: %s, the file, where known
  kNoLister,
  kCollecting,            // %s: the lister's command line
  kNothingToBackUp,
  kLhaResponseNotOpened,  // English only: %s, LHA's response file
  kMakingLhaResponse,     // %s: LHA's response file
  kStartingLha,           // %s: LHA's command line
  kListerNotStarted,      // %s: the lister's name
  kListerKilled,          // %s: the lister's name
  kOldListNotRemoved,     // %s: the list
  kListLineTooLong,       // %s: the start of the line
  kLhaNotStarted,         // %s: LHA's response file
  kLhaFailed,             // %s: exit code, %s: LHA's response file
  kLhaKilled,             // %s: LHA's response file
  kWorkDirTooLong,        // %s: the rejected text
  kNoCurrentDir,
  kLhaOptionsTooLong,
  kTooManyWords,          // %s: the command line
  kWorkDirBusy,           // %s: the work directory
  kStopped,               // %s: the signal's number
  kListerLeftOut,         // %s: how many entries
  kListerLeftSome,
  kLhaLeftOut,            // %s: LHA's response file
  kListNotRead,           // %s: the list
  kNotOwnFile,            // %s: the file, %s: why (own_file_text)
  kNothingChanged,        // LHA had no file to store
};

// The message with each "%s" replaced, in order, by the next argument
// (cp932 bytes, inserted unchanged; a missing argument leaves "%s"). Where
// the user reads English, the English form (an argument the system's own
// text has no place for may still be named there; a missing one is left out).
std::string pipeline_message(PipelineMsg id, std::initializer_list<std::string_view> args = {});
// Why an intermediate file was left alone, in the language of the messages.
std::string own_file_text(OwnFileStatus st);
// After a refused open of an intermediate file: the line naming it and why,
// where another user's file, a link or a file others may write was found.
void report_not_own(OwnFileStatus st, const std::string& path);
// Writes the message to standard error and flushes it.
void print_pipeline_message(PipelineMsg id, std::initializer_list<std::string_view> args = {});
