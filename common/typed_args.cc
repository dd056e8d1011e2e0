/*
 * Stores all words before taking pointers to them, because growing words_ could move their
 * characters.
 */
#include "common/typed_args.h"

#include "common/cp932.h"

TypedArgs::TypedArgs(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) words_.push_back(i == 0 ? std::string(argv[i]) : typed_to_cp932(argv[i]));
  for (std::string& w : words_) pointers_.push_back(w.data());
  pointers_.push_back(nullptr);
}
