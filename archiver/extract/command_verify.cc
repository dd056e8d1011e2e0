// "t": decodes every member and checks its size and CRC. Failures are named
// on standard error; a summary line goes to standard output. With more than
// one thread, members are read ahead and checked on a pool; what is said
// about them is said in member order, as one thread would say it.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "archiver/add/parallel_compress.h"
#include "archiver/extract/archive_select.h"
#include "archiver/extract/extract_pool.h"
#include "archiver/extract/member_feed.h"
#include "archiver/commands.h"
#include "lzh/member_decode.h"
#include "archiver/messages.h"
#include "archiver/progress.h"
#include "platform/console.h"

namespace {

constexpr int kVerifyThreads = 8;

struct VerifyJob : PoolJob {
  MemberHeader h;
  LoadedData packed;
  DecodeOutcome outcome = DecodeOutcome::kOk;
  void run() override {
    LoadedSource src(packed);
    NullSink sink;
    outcome = decode_member(h, src, sink);
    packed = LoadedData();
  }
};

// The walk's counts and what it says about each member.
struct Tally {
  Progress& progress;
  int failed = 0;  // members only
  unsigned long long tested = 0;

  // A symbolic link without its target: x refuses it, so a test that
  // passed it would promise a restore.
  bool refused_link(const MemberHeader& h) {
    if (!is_symlink_member(h) || !link_lacks_target(h)) return false;
    ++failed;
    report(Msg::kLinkNoTarget, h.path);
    return true;
  }
  void checked(const MemberHeader& h, DecodeOutcome d) {
    if (d == DecodeOutcome::kOk) {
      const bool folder = is_directory_method(h.method) && !is_symlink_member(h);
      progress.member(h.path, h.original_size, h.packed_size, h.method.c_str(),
                      folder ? Progress::Counted::kFolder : Progress::Counted::kFile);
      return;
    }
    ++failed;
    report_decode_failure(h, d);
  }
};

WalkStep verify_serial(ArchiveReader& r, MemberSelection& sel, const std::string& archive, Tally& t) {
  MemberHeader h;
  WalkStep step;
  while ((step = next_wanted_member(r, sel, archive, &h)) == WalkStep::kMember) {
    ++t.tested;
    if (t.refused_link(h)) continue;
    std::unique_ptr<ByteSource> data = r.packed_data();
    NullSink sink;
    t.checked(h, decode_member(h, *data, sink));
  }
  return step;
}

WalkStep verify_pooled(ArchiveReader& r, MemberSelection& sel, const std::string& archive, Tally& t,
                       int threads) {
  ExtractPool pool(threads);
  // Members whose outcome is not yet said, in order; null: a refused link.
  std::deque<std::pair<MemberHeader, bool>> pending;
  auto take = [&](bool wait) {
    if (pending.empty()) return false;
    if (!pending.front().second) {
      t.refused_link(pending.front().first);
      pending.pop_front();
      return true;
    }
    std::unique_ptr<PoolJob> job = pool.take(wait);
    if (!job) return false;
    t.checked(pending.front().first, static_cast<const VerifyJob&>(*job).outcome);
    pending.pop_front();
    return true;
  };
  auto drain = [&] {
    while (take(true)) {
    }
  };
  WalkStep step = WalkStep::kEnd;
  std::string broken_why;
  MemberFeed feed(r, sel, archive, FeedMode::kLoad);
  FedMember fed;
  while (feed.next(&fed, &step, &broken_why)) {
    ++t.tested;
    while (take(false)) {
    }
    if (is_symlink_member(fed.h) && link_lacks_target(fed.h)) {
      if (fed.streamed()) feed.resume();
      pending.emplace_back(fed.h, false);
      continue;
    }
    if (fed.streamed()) {
      // Too large to load: checked here, from the archive, in its turn.
      drain();
      std::unique_ptr<ByteSource> data = r.packed_data();
      NullSink sink;
      DecodeOutcome d = decode_member(fed.h, *data, sink);
      feed.resume();
      t.checked(fed.h, d);
      continue;
    }
    while (!pool.has_room()) take(true);
    auto job = std::make_unique<VerifyJob>();
    job->h = fed.h;
    job->packed = std::move(fed.packed);
    job->bytes = job->packed.bytes.size();
    pending.emplace_back(fed.h, true);
    pool.submit(std::move(job), std::string());
  }
  drain();
  if (step == WalkStep::kBroken) {
    console_flush(ConsoleStream::kOut);
    report(Msg::kArchiveDamaged, archive, broken_why);
  }
  return step;
}

}  // namespace

int command_verify(Host& host, const LhaSwitches& o) {
  std::unique_ptr<ArchiveReader> r = open_named_archive(host, o.archive);
  if (!r) return kExitFailed;
  MemberSelection sel(o.names);
  Progress progress(RunKind::kTest, false);
  Tally t{progress};
  const int threads = std::min(compressor_threads(host), kVerifyThreads);
  const WalkStep step = threads > 1 ? verify_pooled(*r, sel, o.archive, t, threads)
                                    : verify_serial(*r, sel, o.archive, t);
  bool other_trouble = false;
  // What is no archive gets no summary of members.
  if (r->members_read() == 0) return kExitFailed;
  if (step == WalkStep::kBroken) {
    other_trouble = true;
  } else if (!check_archive_end(*r, o.archive, true)) {
    other_trouble = true;
  }
  if (sel.report_unused() > 0) other_trouble = true;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%llu member(s) tested, %d failed\n", t.tested, t.failed);
  out_write(buf);
  console_flush(ConsoleStream::kOut);
  if (t.failed > 0) {
    report(Msg::kMembersFailed, o.archive, std::to_string(t.failed));
  }
  progress.summary(static_cast<uint64_t>(t.failed));
  return t.failed > 0 || other_trouble ? kExitSomeFailed : kExitOk;
}
