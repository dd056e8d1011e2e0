// The files one run makes itself: the work folder's lock, the lister's
// response file and list, LHA's response file and the archive. None of them
// is ever handed to the archiver, wherever the work folder lies (also when
// it is the folder being backed up).
#pragma once

#include <string>
#include <vector>

extern const char* const kWorkLockName;  // "_ZARBEL_.LCK", there while a run holds the folder
extern const char* const kArchiveExt;    // ".LZH", which LHA gives a name without extension

// The archive file that LHA writes for the archive name given.
std::string archive_file_name(const std::string& archive_name);

class OwnFiles {
 public:
  // DOS paths, relative ones from the current directory.
  void add(const std::string& dos_path);
  // True when the list entry names one of the files added.
  bool names_own_file(const std::string& entry) const;

 private:
  struct Own {
    std::string name;  // last component, for a cheap first test
    std::string host;  // full host path
  };
  std::vector<Own> files_;
};
