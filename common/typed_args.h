// Program arguments as the DOS side reads them: words typed on a UTF-8
// terminal take their cp932 form (typed_to_cp932); argument 0 stays as the
// host gave it.
#pragma once

#include <string>
#include <vector>

class TypedArgs {
 public:
  TypedArgs(int argc, char** argv);
  int argc() const { return static_cast<int>(words_.size()); }
  // Valid while this object lives; ends with a null entry like main's argv.
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};
