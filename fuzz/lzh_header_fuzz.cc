// Member headers of levels 0 to 3 from arbitrary bytes, one after the other
// as an archive holds them. A header may lie about every size; reading must
// stay inside the input and end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lzh/lzh_header.h"

namespace {

class MemoryInput : public HeaderInput {
 public:
  MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  long read_full(uint8_t* buf, size_t n) override {
    size_t take = n < size_ - pos_ ? n : size_ - pos_;
    if (take) std::memcpy(buf, data_ + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }
  size_t pos() const { return pos_; }
  size_t left() const { return size_ - pos_; }
  void skip(size_t n) { pos_ += n; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryInput in(data, size);
  for (int member = 0; member < 64; ++member) {
    size_t start = in.pos();
    MemberHeader h;
    std::string why;
    HeaderStatus s = read_member_header(in, &h, &why);
    if (in.pos() > size) abort();
    if (s != HeaderStatus::kOk) {
      if (s == HeaderStatus::kBad && why.empty()) abort();  // a refusal names its reason
      break;
    }
    if (h.method.size() != 5) abort();
    if (h.path.size() > kMaxStoredPathBytes) abort();
    if (h.header_size == 0 || h.header_size != in.pos() - start) abort();
    is_directory_method(h.method);
    is_symlink_member(h);
    if (h.packed_size > in.left()) break;
    in.skip(static_cast<size_t>(h.packed_size));
  }
  return 0;
}
