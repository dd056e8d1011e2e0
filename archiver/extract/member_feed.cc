/*
 * Runs the member walk on a worker thread and hands its members to one caller through a bounded
 * queue. run() reads, loads or decodes outside the lock and takes it to queue the member; next()
 * empties the queue before it tells of the end. A member too large for the mode is queued unread,
 * and the worker then waits for resume(), because both threads use the same reader. The destructor
 * stops the worker and joins it, so the reader, selection and archive name must outlive the feed.
 */
#include "archiver/extract/member_feed.h"

namespace {

// Loaded members are packed bytes only; the bound keeps the queue's
// memory in the same range as decoded ones.
constexpr uint64_t kLoadLimit = 16 << 20;
constexpr uint64_t kQueuedBytesLimit = 32 << 20;
constexpr size_t kQueuedMembersLimit = 4096;

}  // namespace

// worker_ is declared last in the class, so the lock, flags and queue exist before run() starts.
MemberFeed::MemberFeed(ArchiveReader& r, MemberSelection& sel, const std::string& archive, FeedMode mode)
    : r_(r), sel_(sel), archive_(archive), mode_(mode), worker_([this] { run(); }) {}

MemberFeed::~MemberFeed() {
  {
    std::unique_lock<std::mutex> lock(mu_);
    // The walk stops at the next member; nothing else waits for it.
    paused_ = false;
    queue_.clear();
    queued_bytes_ = 0;
    stop_ = true;
  }
  cv_.notify_all();
  worker_.join();
}

void MemberFeed::run() {
  for (;;) {
    FedMember m;
    std::string why;
    WalkStep st = next_wanted_member(r_, sel_, archive_, &m.h, &why);
    if (st != WalkStep::kMember) {
      std::lock_guard<std::mutex> lock(mu_);
      step_ = st;
      broken_why_ = why;
      done_ = true;
      cv_.notify_all();
      return;
    }
    if (mode_ == FeedMode::kLoad) {
      m.loaded = m.h.packed_size <= kLoadLimit;
      if (m.loaded) {
        std::unique_ptr<ByteSource> src = r_.packed_data();
        m.packed = load_packed(*src, m.h.packed_size);
      }
    } else {
      m.decoded = m.h.original_size <= kDecodeAheadLimit;
    }
    if (m.decoded) {
      std::unique_ptr<ByteSource> src = r_.packed_data();
      DecodeAheadSink sink(m.data);
      m.outcome = decode_member(m.h, *src, sink);
      if (m.outcome != DecodeOutcome::kOk) m.data.clear();
    }
    std::unique_lock<std::mutex> lock(mu_);
    // Tested before the member is added, so the queue can pass the bound by one member: 31 MiB
    // queued lets in 16 MiB more and holds 47.
    if (queued_bytes_ >= kQueuedBytesLimit || queue_.size() >= kQueuedMembersLimit) {
      // Wait until the queue is half empty, so that not every member taken
      // wakes this thread.
      producer_waiting_ = true;
      cv_.wait(lock, [&] {
        return stop_ || (queued_bytes_ < kQueuedBytesLimit / 2 && queue_.size() < kQueuedMembersLimit / 2);
      });
      producer_waiting_ = false;
    }
    if (stop_) return;
    queued_bytes_ += m.data.size() + m.packed.bytes.size();
    const bool pause = m.streamed();
    queue_.push_back(std::move(m));
    // Set under the same lock that queues the member, so a resume() cannot come before it and be
    // lost.
    if (pause) paused_ = true;
    if (consumer_waiting_) cv_.notify_all();
    if (pause) {
      cv_.wait(lock, [&] { return stop_ || !paused_; });
      if (stop_) return;
    }
  }
}

bool MemberFeed::next(FedMember* m, WalkStep* step, std::string* broken_why) {
  std::unique_lock<std::mutex> lock(mu_);
  if (queue_.empty() && !done_) {
    consumer_waiting_ = true;
    cv_.wait(lock, [&] { return !queue_.empty() || done_; });
    consumer_waiting_ = false;
  }
  if (queue_.empty()) {
    *step = step_;
    *broken_why = broken_why_;
    return false;
  }
  *m = std::move(queue_.front());
  queue_.pop_front();
  queued_bytes_ -= m->data.size() + m->packed.bytes.size();
  if (producer_waiting_ && queued_bytes_ < kQueuedBytesLimit / 2 && queue_.size() < kQueuedMembersLimit / 2) {
    cv_.notify_all();
  }
  return true;
}

void MemberFeed::resume() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    paused_ = false;
  }
  cv_.notify_all();
}
