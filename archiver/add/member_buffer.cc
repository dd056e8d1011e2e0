/*
 * Holds encoded output in order until a writer takes it. put fills memory up to the cap and
 * appends the overflow to a scratch file, so the held stream is memory followed by scratch. attach
 * drains both into the writer's file and makes later puts write there. Giving up or a failed write
 * is final: put and attach then return false.
 */
#include "archiver/add/member_buffer.h"

#include <algorithm>
#include <utility>

#include "lzh/member_decode.h"

MemberBuffer::MemberBuffer(size_t memory_cap, Host& host, std::string scratch_dir, uint64_t give_up_at)
    : cap_(memory_cap), host_(host), scratch_dir_(std::move(scratch_dir)), give_up_at_(give_up_at) {}

bool MemberBuffer::put(const uint8_t* data, size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  if (gave_up_ || scratch_failed_) return false;
  // Reaching the limit already counts: with a limit of 100 and 60 bytes in, 40 more are refused
  // but 39 accepted.
  if (size_ + n >= give_up_at_) {
    gave_up_ = true;
    return false;
  }
  size_ += n;
  if (direct_) {
    if (direct_->write(data, n)) return true;
    scratch_failed_ = true;
    return false;
  }
  size_t room = mem_.size() < cap_ ? cap_ - mem_.size() : 0;
  // With a cap of 10 and 8 bytes held, 5 more split into 2 for memory and 3 for scratch; after
  // that room is 0.
  size_t to_mem = n < room ? n : room;
  if (mem_.size() + to_mem > mem_.capacity()) {
    // Doubling, but never past the cap: a held result costs no more than it holds.
    mem_.reserve(std::min(cap_, std::max(2 * mem_.capacity(), mem_.size() + to_mem)));
  }
  mem_.insert(mem_.end(), data, data + to_mem);
  if (to_mem == n) return true;
  if (!scratch_) scratch_ = BinaryWriter::create_scratch(host_, scratch_dir_);
  if (!scratch_ || !scratch_->write(data + to_mem, n - to_mem)) {
    scratch_failed_ = true;
    return false;
  }
  return true;
}

size_t MemberBuffer::memory_bytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return mem_.size();
}

bool MemberBuffer::attached() const {
  std::lock_guard<std::mutex> lock(mu_);
  return direct_ != nullptr;
}

bool MemberBuffer::attach(BinaryWriter& out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (gave_up_ || scratch_failed_) return false;
  // Held bytes go out before direct_ is set, under the lock put takes, so later output lands
  // behind them.
  if (!drain_locked(out)) {
    scratch_failed_ = true;
    return false;
  }
  std::vector<uint8_t>().swap(mem_);
  scratch_.reset();
  direct_ = &out;
  return true;
}

bool MemberBuffer::drain_to(BinaryWriter& out) {
  std::lock_guard<std::mutex> lock(mu_);
  return direct_ || drain_locked(out);
}

bool MemberBuffer::drain_locked(BinaryWriter& out) {
  if (!mem_.empty() && !out.write(mem_.data(), mem_.size())) return false;
  if (!scratch_) return true;
  std::vector<uint8_t> buf(kCopyChunk);
  uint64_t total = scratch_->position();
  for (uint64_t at = 0; at < total;) {
    size_t want = total - at < buf.size() ? static_cast<size_t>(total - at) : buf.size();
    long r = scratch_->read_at(at, buf.data(), want);
    if (r <= 0) return false;
    if (!out.write(buf.data(), static_cast<size_t>(r))) return false;
    at += static_cast<uint64_t>(r);
  }
  return true;
}
