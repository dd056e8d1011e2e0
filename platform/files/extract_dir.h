// Writing below a target folder so that no name is ever resolved through a
// symbolic link, whatever another process does meanwhile. Every folder is
// opened relative to its parent's descriptor without following a link, and
// files are created relative to their folder's descriptor without a name;
// a file gets its final name only on commit, in one step that replaces a
// file or link there and never writes through it. The folders of the
// member being written stay open, so members in one folder cost no lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"

enum class ExtractStatus {
  kOk,
  kLinkInWay,     // a symbolic link where a folder is wanted
  kFileInWay,     // something that is no folder where one is wanted
  kDirInWay,      // a folder where the file is to go
  kCannotMakeDir,
  kCannotCreate,
  kCannotWrite,
};

// Permission bits restored for a stored Unix mode: never setuid, setgid or
// sticky; under the umask unless the process runs as root.
uint32_t restored_permissions(uint32_t unix_mode);

class ExtractFile;

// One open folder below the target; it stays open while anyone holds it, so
// files may be made in it from another thread after the walk moved on.
class ExtractFolder {
 public:
  ExtractFolder(Host& host, int fd) : host_(host), fd_(fd) {}
  ~ExtractFolder();
  ExtractFolder(const ExtractFolder&) = delete;
  ExtractFolder& operator=(const ExtractFolder&) = delete;
  // A new file for `name` here, nameless until commit. Null (with *st)
  // when it cannot be created. Safe on several threads at once.
  static std::unique_ptr<ExtractFile> create(const std::shared_ptr<ExtractFolder>& dir, const std::string& name,
                                             ExtractStatus* st);
  int fd() const { return fd_; }
  Host& host() const { return host_; }

 private:
  Host& host_;
  int fd_;
};

class ExtractRoot {
 public:
  // The target itself is named by the user and may be reached through
  // links. Null when it cannot be opened as a folder.
  // Every call on a name below it (open, make, link, rename, remove, set
  // a time) and every byte written go through `host`, which must outlive
  // the root and its files and may be used from several threads at once.
  static std::unique_ptr<ExtractRoot> open(Host& host, const std::string& host_dir);
  ~ExtractRoot();
  ExtractRoot(const ExtractRoot&) = delete;
  ExtractRoot& operator=(const ExtractRoot&) = delete;

  // Opens, making what is missing, the folders parts[0..count) below the
  // target, and makes them the current folder.
  ExtractStatus enter(const std::vector<std::string>& parts, size_t count);
  // A new file for `name` in the current folder, nameless until commit.
  // Null (with *st) when it cannot be created. It uses the current folder's
  // descriptor: commit or drop it before the next enter() or finish().
  std::unique_ptr<ExtractFile> create(const std::string& name, ExtractStatus* st);
  // Makes `name` in the current folder a symbolic link to `target` (never
  // followed; later members are not written through it, see enter()), or,
  // with an empty target, a FIFO with `perms`. It replaces a file or link
  // of that name, never a folder. A time that cannot be set is
  // kCannotCreate and nothing is put in place, except that a link keeps
  // the host's time where the host sets none on links.
  ExtractStatus make_special(const std::string& name, const std::string& target, int64_t mtime, uint32_t perms);
  // True when enter(parts, count) would change nothing.
  bool is_current(const std::vector<std::string>& parts, size_t count) const;
  // The current folder, held open for as long as it is kept.
  std::shared_ptr<ExtractFolder> current() const { return chain_.empty() ? root_ : chain_.back().second; }

  // Remembers a folder's time (and permissions when has_mode) for finish().
  void folder_meta(const std::vector<std::string>& parts, int64_t mtime, bool has_mode, uint32_t perms);
  // Sets the remembered folder metadata, deepest folders first, after
  // their contents are written. Folders that vanished or turned into links
  // are left alone.
  void finish();

 private:
  ExtractRoot(Host& host, int fd) : host_(host), root_(std::make_shared<ExtractFolder>(host, fd)) {}
  int current_fd() const { return current()->fd(); }
  void close_chain_from(size_t depth);
  Host& host_;
  std::shared_ptr<ExtractFolder> root_;
  std::vector<std::pair<std::string, std::shared_ptr<ExtractFolder>>> chain_;  // open folders below the root
  struct FolderMeta {
    std::vector<std::string> parts;
    int64_t mtime;
    bool has_mode;
    uint32_t perms;
  };
  std::vector<FolderMeta> folders_;
};

class ExtractFile {
 public:
  ~ExtractFile();  // an uncommitted file vanishes
  ExtractFile(const ExtractFile&) = delete;
  ExtractFile& operator=(const ExtractFile&) = delete;

  bool write(const uint8_t* data, size_t n);
  // Sets the time (and permissions when has_mode) and gives the file its
  // name. A folder of that name is never replaced (kDirInWay). A time that
  // cannot be set is kCannotWrite, and the file gets no name. On failure
  // errno tells the host's reason.
  ExtractStatus commit(int64_t mtime, bool has_mode, uint32_t perms);

 private:
  friend class ExtractFolder;
  ExtractFile(std::shared_ptr<ExtractFolder> dir, int fd, std::string name, std::string temp)
      : dir_(std::move(dir)), dir_fd_(dir_->fd()), fd_(fd), name_(std::move(name)), temp_(std::move(temp)) {}
  bool flush();
  std::shared_ptr<ExtractFolder> dir_;
  int dir_fd_;
  int fd_;
  std::string name_;
  std::string temp_;  // a hidden name already given (hosts without nameless files)
  std::vector<uint8_t> buf_;
  bool failed_ = false;
};
