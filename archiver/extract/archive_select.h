// What l, t, x and e share: opening the archive named on the command line
// and choosing members by the names given after it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lzh/archive_reader.h"
#include "archiver/messages.h"
#include "archiver/switches.h"

// Reports and returns null when the archive cannot be opened through `host`.
std::unique_ptr<ArchiveReader> open_named_archive(Host& host, const std::string& dos_name);

class MemberSelection {
 public:
  explicit MemberSelection(const std::vector<std::string>& names) : names_(names), used_(names.size(), false) {}
  // Every member when no names were given.
  bool wants(const std::string& stored_path);
  // Reports each name that matched nothing; returns their count.
  int report_unused();

 private:
  const std::vector<std::string>& names_;
  std::vector<bool> used_;
};

enum class WalkStep { kMember, kEnd, kBroken };

// The next member that `sel` wants, into *h. kBroken after a header that
// cannot be read or when the previous member's data runs past the end of
// the file, which is reported (standard output flushed first, so the
// message follows what was listed). A caller that counts members does not
// count kBroken as one.
// With `broken_why`, the reason goes there instead of being reported, for a
// caller that reports it later in its own order.
WalkStep next_wanted_member(ArchiveReader& r, MemberSelection& sel, const std::string& archive,
                            MemberHeader* h, std::string* broken_why = nullptr);

// How the archive ended, once the walk gave kEnd. A missing end mark, or
// members (or a broken header) behind the end mark, is reported and gives
// false. Bytes with no trace of a member behind it are junk: warned about
// when warn_junk, and true.
bool check_archive_end(ArchiveReader& r, const std::string& archive, bool warn_junk);
// The text naming what check_archive_end found behind the end mark, for a
// caller that reports it in its own words; empty for nothing or junk only.
std::string hidden_after_end(ArchiveReader& r, Msg* m);
