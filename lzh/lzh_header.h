// LZH member headers: reading levels 0 to 3, writing level 2 (OS ID 'M',
// header CRC, name, directory and DOS attribute extensions, 64-bit sizes
// when needed). Reading never looks past what it was given; a hostile header
// is an error, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lzh/member_name.h"  // kMaxStoredPathBytes

constexpr size_t kBaseHeaderBytes = 22;       // bytes 0..21, common to all levels
constexpr size_t kMaxHeaderBytes = 65535;     // level 2's total length field is 16 bits
constexpr uint64_t kMax32BitSize = 0xFFFFFFFFull;

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct MemberHeader {
  std::string method;          // five characters, "-lh5-"
  uint64_t packed_size = 0;    // data bytes after the header
  uint64_t original_size = 0;
  int64_t mtime = 0;           // Unix seconds
  uint16_t crc = 0;            // of the original data
  bool has_crc = true;         // false: an old level-0 header without the field
  uint8_t attr = kAttrArchive;
  uint8_t os_id = 0;
  int level = 0;
  // The stored path in DOS form: components joined by '\', as the archive
  // holds them (code page 932 bytes from DOS writers). 0xFF and '/'
  // separators read as '\'.
  std::string path;
  bool has_unix_mode = false;
  uint32_t unix_mode = 0;
  // The exact host path (components joined by '/', bytes as the host had
  // them) when an extension carries it beside the code page 932 stand-in:
  // our own raw-bytes extension first, else the UTF-16 names. Empty when
  // the archive holds none.
  std::string host_path;
  // What reading made of a name the archive holds otherwise (a name cut at
  // a NUL byte, a UTF-16 name that could not be used), for a warning that
  // names the member; empty when the name is taken as stored.
  std::string name_note;
  uint64_t header_size = 0;    // bytes from the member's start to its data
  bool has_header_crc = false; // a header CRC extension was there (and held)
};

// Where a header's bytes come from: read_full returns the bytes read (fewer
// only at the end of the input), or -1 on a read error.
class HeaderInput {
 public:
  virtual ~HeaderInput() = default;
  virtual long read_full(uint8_t* buf, size_t n) = 0;
};

enum class HeaderStatus {
  kOk,
  kEnd,        // the end mark (a zero byte not starting a header) or the end of the input
  kTruncated,  // the input ends inside a header
  kBad,        // a field that cannot be right (message in *why)
  kReadError,
};

// Reads one member header from the current position of `in`.
HeaderStatus read_member_header(HeaderInput& in, MemberHeader* h, std::string* why);

bool is_directory_method(const std::string& method);  // "-lhd-"
// A Unix writer's symbolic link: a member whose Unix mode says link, or,
// without a mode, a -lhd- member whose name holds "|target".
bool is_symlink_member(const MemberHeader& h);
// Where the '|' between a link member's name and its target stands, or
// npos. In a DOS writer's name a '|' that is the second byte of a
// double-byte character (as in "ポ") is no separator.
size_t link_target_bar(const MemberHeader& h);
// A link member that names no target (no '|', or nothing after it): no
// reader can make the link.
bool link_lacks_target(const MemberHeader& h);
// A link member as an entry of its own: *entry is h with the target taken
// off its names, *target the target as host bytes. False when it names none.
bool split_link_member(const MemberHeader& h, MemberHeader* entry, std::string* target);
// A method id that some writer puts in a member: "-lh0-" to "-lh7-",
// "-lhd-", "-lzs-", "-lz4-", "-lz5-", "-pm0-" to "-pm2-". Five bytes at m.
bool is_known_method_id(const uint8_t* m);

// What a level-2 header for a new member holds.
struct NewMemberHeader {
  const char* method = "-lh0-";
  uint64_t packed_size = 0;
  uint64_t original_size = 0;
  int64_t mtime = 0;
  uint16_t crc = 0;
  uint8_t attr = kAttrArchive;
  std::string dir;    // cp932 components joined by '\', empty for none
  std::string name;   // cp932 file name, empty for a directory entry
  bool wide_sizes = false;  // carry the 64-bit size extension
  // The exact host path (components joined by '/'), written beside the
  // stand-in when non-empty; see MemberHeader::host_path.
  std::string host_path;
  bool has_unix_mode = false;
  uint32_t unix_mode = 0;   // type and permission bits (extension 0x50)
  // A symbolic link's target (host bytes), written after a '|' behind the
  // name as Unix writers do: in code page 932 when it converts exactly,
  // else as it is, and then also in the exact host path extensions.
  std::string link_target;
};

// Our own extension: the exact host path as raw bytes, for names that are
// not UTF-8 (UTF-16 cannot carry them). Data: kExtHostPathMagic, then the
// path with '/' between components. Other readers skip unknown types.
constexpr uint8_t kExtHostPath = 0x5A;
constexpr const char* kExtHostPathMagic = "ZB1";

// The encoded header. Its length depends only on the names and wide_sizes,
// so a placeholder can be written first and overwritten later. The total
// length is never a multiple of 256 (the header CRC extension is lengthened
// by one byte instead). Empty when the names are too long for a header.
std::string encode_level2_header(const NewMemberHeader& m);

// A DOS-form path (components joined by a backslash, code page 932) as host text,
// '/'-joined; a component that is no code page 932 stays as it is.
std::string dos_path_to_host(const std::string& dos);

// Little-endian helpers shared by the header code and its tests.
inline uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
