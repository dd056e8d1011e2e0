// The progress display of "a": one line per member added (name, size,
// packed size, ratio, method) on standard output, only when it is a
// terminal and -n is not given.
#pragma once

#include <cstdint>
#include <string>

class Progress {
 public:
  explicit Progress(bool wanted);
  bool enabled() const { return enabled_; }
  void member(const std::string& stored_path, uint64_t original, uint64_t packed, const char* method);

 private:
  bool enabled_;
};

// "45.6%" of packed against original; "100.0%" for empty members.
std::string ratio_text(uint64_t original, uint64_t packed);
