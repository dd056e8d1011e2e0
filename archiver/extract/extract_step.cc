/*
 * Turns the status of a failed folder or file step into one message that names the member.
 */
#include "archiver/extract/extract_step.h"

#include "archiver/messages.h"

void report_extract_status(ExtractStatus st, const std::string& member) {
  switch (st) {
    case ExtractStatus::kOk: break;
    // A link in the way has a message of its own; the cases below share kMemberNotCreated and
    // differ in the reason given as text.
    case ExtractStatus::kLinkInWay: report(Msg::kMemberLinkInWay, member); break;
    case ExtractStatus::kFileInWay: report(Msg::kMemberNotCreated, member, "a file is in the way"); break;
    case ExtractStatus::kDirInWay: report(Msg::kMemberNotCreated, member, "a directory is in the way"); break;
    case ExtractStatus::kCannotMakeDir: report(Msg::kMemberNotCreated, member, "cannot make its directory"); break;
    case ExtractStatus::kCannotCreate: report(Msg::kMemberNotCreated, member, "cannot create a file there"); break;
    case ExtractStatus::kCannotWrite: report(Msg::kMemberNotCreated, member, "cannot write it"); break;
  }
}
