// What the member walk and the pooled files share when they make a file:
// the sink that decodes into it, and the message for a step that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/common/codec.h"
#include "platform/files/extract_dir.h"

class ExtractSink : public ByteSink {
 public:
  explicit ExtractSink(ExtractFile& f) : f_(f) {}
  bool put(const uint8_t* data, size_t n) override { return f_.write(data, n); }

 private:
  ExtractFile& f_;
};

// The message for a failed folder or file step of `member`; none for kOk.
void report_extract_status(ExtractStatus st, const std::string& member);
