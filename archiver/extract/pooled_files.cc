/*
 * Makes file members on an ExtractPool while the caller's thread reports them in member order.
 * submit() wraps a loaded member in a job keyed by its folder and adds a matching entry to
 * pending_; take() pairs the front entry with the pool's oldest job, so both must be filled in the
 * same order. Folders have no job and only wait in pending_ for their turn to be reported.
 * clear_way() finishes the pending work when a path about to be used belongs to a file still on
 * its way.
 */
#include "archiver/extract/pooled_files.h"

#include <algorithm>
#include <utility>

#include "archiver/add/parallel_compress.h"
#include "archiver/extract/extract_step.h"
#include "archiver/extract/member_feed.h"
#include "archiver/messages.h"

namespace {

constexpr int kExtractThreads = 8;
// Folders held open by jobs not taken back, under the descriptor limit.
constexpr size_t kMaxHeldFolders = 256;

// "/a/b/" for parts[0..count): the key of a folder, and with the name
// appended, of a file. Never empty, so no file is keyless.
std::string path_key(const std::vector<std::string>& parts, size_t count) {
  std::string key = "/";
  for (size_t i = 0; i < count; ++i) key.append(parts[i]).push_back('/');
  return key;
}

// One loaded file member, decoded and made as the one-thread walk does: a
// small one decoded first (a bad one makes no file), a large one decoded
// into its file.
struct ExtractJob : PoolJob {
  std::shared_ptr<ExtractFolder> folder;
  std::string name;
  MemberHeader h;
  LoadedData packed;
  uint32_t perms = 0;
  // Results: the first failure, if any.
  DecodeOutcome outcome = DecodeOutcome::kOk;
  ExtractStatus status = ExtractStatus::kOk;

  void run() override {
    LoadedSource src(packed);
    std::vector<uint8_t> data;
    const bool ahead = h.original_size <= kDecodeAheadLimit;
    if (ahead) {
      DecodeAheadSink sink(data);
      outcome = decode_member(h, src, sink);
    }
    if (outcome == DecodeOutcome::kOk) {
      std::unique_ptr<ExtractFile> f = ExtractFolder::create(folder, name, &status);
      if (f) {
        if (!ahead) {
          ExtractSink sink(*f);
          outcome = decode_member(h, src, sink);
        } else if (!data.empty() && !f->write(data.data(), data.size())) {
          outcome = DecodeOutcome::kWriteError;
        }
        if (outcome == DecodeOutcome::kOk) status = f->commit(h.mtime, h.has_unix_mode, perms);
      }
    }
    // Let go on the worker, since a finished job may wait long behind older ones before take()
    // destroys it.
    folder.reset();
    packed = LoadedData();
  }
};

}  // namespace

PooledFiles::PooledFiles(Host& host, Progress& progress) : progress_(progress) {
  const int threads = std::min(compressor_threads(host), kExtractThreads);
  // With one thread pool_ stays null; submit() needs a pool, so it must not be called then.
  if (threads > 1) pool_ = std::make_unique<ExtractPool>(threads);
}

bool PooledFiles::take(bool wait) {
  if (pending_.empty()) return false;
  Pending& p = pending_.front();
  if (!p.job) {
    progress_.member(p.h.path, 0, 0, p.h.method.c_str(), Progress::Counted::kFolder);
    pending_.pop_front();
    return true;
  }
  std::unique_ptr<PoolJob> taken = pool_->take(wait);
  if (!taken) return false;
  const ExtractJob& j = static_cast<const ExtractJob&>(*taken);
  if (j.outcome != DecodeOutcome::kOk) {
    report_decode_failure(p.h, j.outcome);
    ++failed_;
  } else if (j.status != ExtractStatus::kOk) {
    report_extract_status(j.status, p.h.path);
    ++failed_;
  } else {
    progress_.member(p.h.path, p.h.original_size, p.h.packed_size, p.h.method.c_str(), Progress::Counted::kFile);
  }
  pending_paths_.erase(pending_paths_.find(p.path));
  if (p.new_folder) --held_folders_;
  pending_.pop_front();
  return true;
}

void PooledFiles::finish() {
  while (take(true)) {
  }
  // With no job left no folder is counted as held, so the next submit() must count its folder
  // afresh even if it is the same one.
  last_folder_ = nullptr;
}

void PooledFiles::clear_way(const std::vector<std::string>& parts, size_t count) {
  if (pending_paths_.empty()) return;
  std::string key = "/";
  for (size_t i = 0; i < count; ++i) {
    key.append(parts[i]).push_back('/');
    // Pending paths end in '/' like folder keys, so a pending file "a" is found as "/a/" when a
    // member needs a folder of that name.
    if (pending_paths_.count(key)) {
      finish();
      return;
    }
  }
}

void PooledFiles::folder_made(const MemberHeader& h) {
  // With entries pending the folder waits its turn, or its line would come before those of earlier
  // members.
  if (pending_.empty()) {
    progress_.member(h.path, 0, 0, h.method.c_str(), Progress::Counted::kFolder);
  } else {
    pending_.push_back(Pending{h, false, {}, false});
  }
}

void PooledFiles::submit(ExtractRoot& root, const std::vector<std::string>& parts, size_t folder_parts,
                         const MemberHeader& h, LoadedData packed, uint32_t perms) {
  while (take(false)) {
  }
  while (!pool_->has_room() || held_folders_ >= kMaxHeldFolders) take(true);
  auto job = std::make_unique<ExtractJob>();
  job->folder = root.current();
  job->name = parts.back();
  job->h = h;
  job->packed = std::move(packed);
  job->perms = perms;
  job->bytes = job->packed.bytes.size();
  // Counts changes of folder from one job to the next: jobs in A, A, B, A add 3.
  const bool new_folder = job->folder.get() != last_folder_;
  last_folder_ = job->folder.get();
  if (new_folder) ++held_folders_;
  std::string key = path_key(parts, folder_parts);
  // For parts a, b, c.txt with folder_parts 2 the key is "/a/b/" and the path "/a/b/c.txt/".
  std::string path = key + parts.back() + "/";
  pending_paths_.insert(path);
  pending_.push_back(Pending{h, true, std::move(path), new_folder});
  pool_->submit(std::move(job), key);
}
