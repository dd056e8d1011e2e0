// The files an `a` run reads, in member order, as the compressor's task
// list: inputs are pushed as they are placed while workers already read the
// first ones. Each task's header facts come from the file as it was opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archiver/add/input_store.h"
#include "archiver/add/parallel_compress.h"
#include "codec/common/codec.h"

class InputTasks : public TaskList {
 public:
  InputTasks(const InputStore& in, const Method* method, bool store_dirs)
      : in_(in), method_(method), store_dirs_(store_dirs) {}
  void push(uint32_t input) { order_.push_back(input); }
  bool full() const { return order_.full(); }
  size_t count() const override { return order_.size(); }
  CompressTask task(size_t i) const override { return {in_.host(order_[i]), method_, in_.size_hint(order_[i])}; }
  std::shared_ptr<const MemberInfo> describe(size_t i, const SnapshotInfo& info) const override {
    uint32_t in = order_[i];
    return std::make_shared<const MemberInfo>(
        member_info_for(in_.dos(in), in_.host(in), store_dirs_, info.mtime, info.st_mode));
  }
  uint64_t size_hint(size_t i) const override { return in_.size_hint(order_[i]); }

 private:
  const InputStore& in_;
  const Method* method_;   // null: store only
  bool store_dirs_;
  StableVector<uint32_t> order_;   // read by workers while it grows
};
