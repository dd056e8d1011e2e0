// Reads the members a run wants ahead of it, in a thread of its own, so
// that reading one member overlaps the work on the one before. Small
// members come decoded (their CRC already checked), or, for a caller that
// decodes on threads of its own, loaded (packed bytes read whole, up to a
// larger bound); any other is handed over unread, with the walk paused
// until the caller is done with it. Members come in archive order; nothing
// is reported from the thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archiver/extract/archive_select.h"
#include "lzh/member_decode.h"

struct FedMember {
  MemberHeader h;
  bool decoded = false;
  DecodeOutcome outcome = DecodeOutcome::kOk;
  std::vector<uint8_t> data;       // when decoded and kOk
  bool loaded = false;
  LoadedData packed;               // when loaded
  // Neither decoded nor loaded: read from the reader, then resume().
  bool streamed() const { return !decoded && !loaded; }
};

enum class FeedMode { kDecode, kLoad };

// Members up to this size are decoded ahead (or, loaded, decoded by the
// caller into memory before their file is made); larger ones are decoded
// into their file as they go.
constexpr uint64_t kDecodeAheadLimit = 1 << 20;

// Collects a member decoded ahead; refuses to grow past kDecodeAheadLimit,
// whatever size the header claimed.
class DecodeAheadSink : public ByteSink {
 public:
  explicit DecodeAheadSink(std::vector<uint8_t>& v) : v_(v) {}
  bool put(const uint8_t* data, size_t n) override {
    if (v_.size() + n > kDecodeAheadLimit) return false;
    v_.insert(v_.end(), data, data + n);
    return true;
  }

 private:
  std::vector<uint8_t>& v_;
};

class MemberFeed {
 public:
  MemberFeed(ArchiveReader& r, MemberSelection& sel, const std::string& archive,
             FeedMode mode = FeedMode::kDecode);
  ~MemberFeed();
  MemberFeed(const MemberFeed&) = delete;
  MemberFeed& operator=(const MemberFeed&) = delete;

  // The next member (true), or the end of the walk (false) with its step
  // and, when broken, the reason not yet reported.
  bool next(FedMember* m, WalkStep* step, std::string* broken_why);
  // After an undecoded member: the walk goes on.
  void resume();

 private:
  void run();
  ArchiveReader& r_;
  MemberSelection& sel_;
  const std::string& archive_;
  const FeedMode mode_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<FedMember> queue_;
  uint64_t queued_bytes_ = 0;
  bool done_ = false;
  bool paused_ = false;
  bool stop_ = false;
  bool producer_waiting_ = false, consumer_waiting_ = false;
  WalkStep step_ = WalkStep::kEnd;
  std::string broken_why_;
  std::thread worker_;
};
