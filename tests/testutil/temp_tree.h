// Test helpers: a temporary folder that is removed at the end of the test,
// with shortcuts to make files, folders and modification times in it.
// Test code only; the programs themselves reach the host through platform/.
#pragma once

#include <cstdint>
#include <string>

namespace testutil {

class TempTree {
 public:
  TempTree();                       // creates a fresh folder under $TMPDIR or /tmp
  ~TempTree();                      // removes it with everything in it
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& path() const { return root_; }
  // Host path of `rel` (relative, '/'-separated) inside the tree.
  std::string at(const std::string& rel) const;
  // Creates folders as needed and writes `content` to the file.
  void write(const std::string& rel, const std::string& content) const;
  void mkdir(const std::string& rel) const;
  // Sets the file's modification (and access) time, Unix seconds.
  void set_mtime(const std::string& rel, int64_t unix_seconds) const;
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;

 private:
  std::string root_;
};

// Reads a whole host file; empty when it cannot be read.
std::string read_file(const std::string& host_path);
void write_file(const std::string& host_path, const std::string& content);
// Writes an executable shell script.
void write_script(const std::string& host_path, const std::string& body);
// Unix seconds of local time y-m-d h:mi:s.
int64_t local_time(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

}  // namespace testutil
