/*
 * Lists an old archive's members and pairs them with the new inputs that replace them. scan_old
 * walks the headers to the end mark and refuses the archive at the first fault, so its true result
 * means the list is complete. plan_replacements then gives each old member at most one input, and
 * no input to two members.
 */
#include "archiver/add/old_archive.h"

#include "archiver/add/input_collector.h"
#include "archiver/extract/archive_select.h"
#include "archiver/messages.h"
#include "lzh/member_name.h"

bool scan_old(Host& host, const std::string& dos, const std::string& host_path, OldArchive* old) {
  old->reader = ArchiveReader::open(host, host_path);
  if (!old->reader) {
    report(Msg::kArchiveUnreadable, dos);
    return false;
  }
  ArchiveReader& r = *old->reader;
  for (;;) {
    MemberHeader h;
    std::string why;
    HeaderStatus st = r.next(&h, &why);
    if (st == HeaderStatus::kEnd) break;
    if (st != HeaderStatus::kOk) {
      report(Msg::kArchiveBroken, dos, why.empty() ? "read error" : why);
      return false;
    }
    // A header can parse although its data runs past the end of the file, so the end is checked as
    // well.
    if (r.data_end() > r.file_size()) {
      report(Msg::kArchiveBroken, dos, "the last member's data is cut short");
      return false;
    }
    old->add(r.member_start(), r.data_end(), h.path);
  }
  if (!r.saw_end_mark()) {
    report(Msg::kNoEndMark, dos);
    return false;
  }
  if (r.bytes_after_end() > 0) {
    // Members behind a stray byte would be lost by the update.
    Msg m = Msg::kJunkDropped;
    std::string what = hidden_after_end(r, &m);
    if (!what.empty()) {
      report(m, dos, m == Msg::kArchiveUnreadable ? std::string() : what);
      return false;
    }
    report(Msg::kJunkDropped, dos, std::to_string(r.bytes_after_end()));
  }
  return true;
}

void plan_replacements(const OldArchive& old, const InputStore& inputs, const HashIndex& by_key, bool store_dirs,
                       std::vector<uint32_t>* replaced_by, std::vector<bool>* used) {
  replaced_by->assign(old.members.size(), kNoInput);
  used->assign(inputs.size(), false);
  auto input_path = [&](size_t i) {
    StoredName n;
    std::string why;
    make_stored_name(inputs.dos(i), store_dirs, &n, &why);
    return n.path();
  };
  // Exact names are settled for all members first. With old members readme and README and one
  // input README, a single pass would give it to readme; pass 0 gives it to README.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t m = 0; m < old.members.size(); ++m) {
      if ((*replaced_by)[m] != kNoInput) continue;
      const std::string op = old.path(m);
      const std::string ci = name_key(op);
      const std::string exact = exact_key(op);
      uint32_t best = kNoInput;
      by_key.find(name_hash(ci), [&](uint32_t i) {
        // Candidates above the best so far are skipped, so the lowest free input number wins in
        // whatever order they come.
        if ((*used)[i] || (best != kNoInput && i > best)) return false;
        std::string p = input_path(i);
        // Different names can share a hash, so the keys themselves are compared.
        if (name_key(p) != ci || (pass == 0 && exact_key(p) != exact)) return false;
        best = i;
        return false;
      });
      if (best == kNoInput) continue;
      (*used)[best] = true;
      (*replaced_by)[m] = best;
    }
  }
}
