// codec_bench METHOD THREADS IN OUT: compresses file IN into OUT with the
// chunked encoder (THREADS 0: the serial encoder), for timing one large
// member from outside. Prints the sizes and the CRC.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec/common/codec.h"
#include "codec/compress/parallel_encode.h"

namespace {

// Borrows the FILE; main opens and closes it.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* f) : f_(f) {}
  long read(uint8_t* buf, size_t n) override {
    size_t got = std::fread(buf, 1, n, f_);
    // A short read that got some bytes is returned as data even if an error ended it; -1 is given
    // only when nothing was read, so the bytes before the error are not lost.
    if (got == 0 && std::ferror(f_)) return -1;
    return static_cast<long>(got);
  }

 private:
  std::FILE* f_;
};

class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE* f) : f_(f) {}
  // A partial write counts as failure.
  bool put(const uint8_t* data, size_t n) override { return std::fwrite(data, 1, n, f_) == n; }

 private:
  std::FILE* f_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: codec_bench METHOD THREADS IN OUT\n");
    return 2;
  }
  const Method* m = find_method(argv[1]);
  if (!m) {
    std::fprintf(stderr, "unknown method %s\n", argv[1]);
    return 2;
  }
  // Text that is not a number yields 0 and so selects the serial encoder.
  int threads = std::atoi(argv[2]);
  std::FILE* in = std::fopen(argv[3], "rb");
  std::FILE* out = std::fopen(argv[4], "wb");
  if (!in || !out) {
    std::fprintf(stderr, "cannot open %s or %s\n", argv[3], argv[4]);
    return 2;
  }
  FileSource src(in);
  FileSink sink(out);
  CodecResult r = threads == 0 ? m->encode(*m, src, sink) : encode_parallel(*m, src, sink, threads);
  // fclose writes out what stdio still buffers, so a full disk may show only here; the result
  // therefore counts towards the exit code.
  bool closed = std::fclose(out) == 0;
  std::fclose(in);
  std::printf("%s in %llu out %llu crc %04x\n", m->id, static_cast<unsigned long long>(r.in_bytes),
              static_cast<unsigned long long>(r.out_bytes), r.crc);
  // Exit code 1 means the encoding or closing failed, 2 that it never started.
  return r.status == CodecStatus::kOk && closed ? 0 : 1;
}
