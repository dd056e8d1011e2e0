#include "lzh/lzh_header.h"

#include <cstring>
#include <vector>

#include "codec/common/codec.h"
#include "lzh/member_name.h"
#include "common/cp932.h"
#include "common/sjis.h"
#include "common/utf16.h"
#include "platform/clock.h"

namespace {

constexpr size_t kLevel2BaseBytes = 26;   // up to and including the first ext size
constexpr size_t kLevel3BaseBytes = 32;
constexpr uint8_t kExtCrc = 0x00, kExtName = 0x01, kExtDir = 0x02, kExtAttr = 0x40,
                  kExtWideSizes = 0x42, kExtWideName = 0x44, kExtWideDir = 0x45, kExtCodePage = 0x46,
                  kExtUnixMode = 0x50, kExtUnixTime = 0x54;
constexpr uint16_t kWideSeparator = 0xFFFF;
constexpr uint32_t kUnixTypeMask = 0170000, kUnixLink = 0120000;

uint64_t get_u64(const uint8_t* p) {
  return static_cast<uint64_t>(get_u32(p)) | (static_cast<uint64_t>(get_u32(p + 4)) << 32);
}

int64_t dos_time_to_unix(uint32_t v) {
  LocalDateTime t;
  t.second = static_cast<int>((v & 0x1F) * 2);
  t.minute = static_cast<int>((v >> 5) & 0x3F);
  t.hour = static_cast<int>((v >> 11) & 0x1F);
  t.day = static_cast<int>((v >> 16) & 0x1F);
  t.month = static_cast<int>((v >> 21) & 0x0F);
  t.year = static_cast<int>((v >> 25) & 0x7F) + 1980;
  if (t.day < 1) t.day = 1;
  if (t.month < 1 || t.month > 12) t.month = 1;
  return clock_local_to_unix(t);
}

// What the extension headers said; applied after the chain is read.
struct ExtInfo {
  bool has_name = false, has_dir = false, has_attr = false, has_wide = false, has_utime = false;
  std::string name, dir;
  uint8_t attr = 0;
  uint64_t wide_packed = 0, wide_original = 0;
  int64_t utime = 0;
  bool has_mode = false;
  uint32_t mode = 0;
  bool has_wide_name = false, has_wide_dir = false, has_raw_path = false;
  std::string wide_name, wide_dir, raw_path;  // UTF-16LE bytes; raw host bytes
  long crc_at = -1;  // offset of the header CRC within the header bytes
};

void take_ext(const uint8_t* e, size_t len, size_t offset_in_header, ExtInfo* x) {
  if (len < 1) return;
  uint8_t type = e[0];
  const uint8_t* d = e + 1;
  size_t n = len - 1;
  switch (type) {
    case kExtCrc:
      if (n >= 2) x->crc_at = static_cast<long>(offset_in_header + 1);
      break;
    case kExtName:
      x->has_name = true;
      x->name.assign(reinterpret_cast<const char*>(d), n);
      break;
    case kExtDir:
      x->has_dir = true;
      x->dir.assign(reinterpret_cast<const char*>(d), n);
      break;
    case kExtAttr:
      if (n >= 2) {
        x->has_attr = true;
        x->attr = d[0];
      }
      break;
    case kExtWideSizes:
      if (n >= 16) {
        x->has_wide = true;
        x->wide_packed = get_u64(d);
        x->wide_original = get_u64(d + 8);
      }
      break;
    case kExtUnixMode:
      if (n >= 2) {
        x->has_mode = true;
        x->mode = get_u16(d);
      }
      break;
    case kExtWideName:
      x->has_wide_name = true;
      x->wide_name.assign(reinterpret_cast<const char*>(d), n);
      break;
    case kExtWideDir:
      x->has_wide_dir = true;
      x->wide_dir.assign(reinterpret_cast<const char*>(d), n);
      break;
    case kExtCodePage:
      break;  // the stand-in is read as code page 932 whatever it says
    case kExtHostPath: {
      const size_t m = std::strlen(kExtHostPathMagic);
      if (n >= m && std::memcmp(d, kExtHostPathMagic, m) == 0) {
        x->has_raw_path = true;
        x->raw_path.assign(reinterpret_cast<const char*>(d + m), n - m);
      }
      break;
    }
    case kExtUnixTime:
      if (n >= 4) {
        x->has_utime = true;
        x->utime = get_u32(d);
      }
      break;
    default:
      break;
  }
}

// 0xFF and '/' separate components like '\'.
std::string to_dos_separators(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) == 0xFF || c == '/') c = '\\';
  }
  return out;
}

// UTF-16LE to UTF-8 with '/' between components (0xFFFF, backslash and
// '/' separate them). False for an odd length, a lone surrogate or a NUL: such
// a name is not used at all, the stand-in is.
bool wide_to_utf8(const std::string& w, std::string* out) {
  out->clear();
  if (w.size() % 2 != 0) return false;
  size_t n = w.size() / 2;
  for (size_t i = 0; i < n;) {
    uint32_t c = utf16le_unit(w, i);
    if (c == kWideSeparator || c == '\\' || c == '/') {
      // A leading one is kept: the name is absolute, and extraction says so.
      if (out->empty() || out->back() != '/') out->push_back('/');
      ++i;
      continue;
    }
    if (c == 0) return false;
    size_t units = decode_utf16le(w, i, &c);
    if (units == 0) return false;
    append_utf8(c, out);
    i += units;
  }
  while (!out->empty() && out->back() == '/') out->pop_back();
  return true;
}

}  // namespace

// A DOS-form path (backslash between code page 932 components) as host text.
std::string dos_path_to_host(const std::string& dos) {
  std::string out, part;
  auto flush = [&] {
    if (part.empty()) return;
    std::string u;
    if (!out.empty()) out.push_back('/');
    out += cp932_to_utf8(part, &u) ? u : part;
    part.clear();
  };
  for (size_t i = 0; i < dos.size(); ++i) {
    if (sjis_char_len(dos, i) == 2) {
      part.append(dos, i, 2);
      ++i;
    } else if (dos[i] == '\\') {
      flush();
    } else {
      part.push_back(dos[i]);
    }
  }
  flush();
  return out;
}

namespace {

std::string host_path_from_parts(const ExtInfo& x, const std::string& dos_path, bool is_dir, std::string name,
                                 std::string dir);

// The exact host path the extensions carry, or empty: the raw bytes first,
// else the UTF-16 names (a missing half taken from the stand-in).
std::string host_path_from(const ExtInfo& x, const std::string& dos_path, bool is_dir, std::string* note) {
  if (x.has_raw_path) return x.raw_path;
  if (!x.has_wide_name && !x.has_wide_dir) return std::string();
  std::string name, dir;
  if ((x.has_wide_name && !wide_to_utf8(x.wide_name, &name)) || (x.has_wide_dir && !wide_to_utf8(x.wide_dir, &dir))) {
    *note = "its UTF-16 name holds a NUL or a broken character; the code page 932 name is used";
    return std::string();
  }
  // Either half may be absolute; the whole is then absolute once.
  bool rooted = (!name.empty() && name[0] == '/') || (!dir.empty() && dir[0] == '/');
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  while (!dir.empty() && dir[0] == '/') dir.erase(0, 1);
  if (rooted) {
    std::string rest = host_path_from_parts(x, dos_path, is_dir, name, dir);
    return rest.empty() ? rest : "/" + rest;
  }
  return host_path_from_parts(x, dos_path, is_dir, name, dir);
}

std::string host_path_from_parts(const ExtInfo& x, const std::string& dos_path, bool is_dir, std::string name,
                                 std::string dir) {
  std::string stand_in = dos_path_to_host(dos_path);
  size_t cut = stand_in.rfind('/');
  if (!x.has_wide_name && !is_dir) name = cut == std::string::npos ? stand_in : stand_in.substr(cut + 1);
  if (!x.has_wide_dir) {
    if (is_dir) dir = stand_in;
    else if (cut != std::string::npos) dir = stand_in.substr(0, cut);
  }
  if (dir.empty()) return name;
  return name.empty() ? dir : dir + "/" + name;
}

bool looks_like_method(const uint8_t* b) {
  if (b[2] != '-' || b[6] != '-') return false;
  for (int i = 3; i <= 5; ++i) {
    if (b[i] < 0x20 || b[i] > 0x7E) return false;
  }
  return true;
}

bool header_crc_ok(std::vector<uint8_t>& bytes, long crc_at) {
  if (crc_at < 0 || static_cast<size_t>(crc_at) + 2 > bytes.size()) return true;
  uint16_t want = get_u16(&bytes[crc_at]);
  bytes[crc_at] = 0;
  bytes[crc_at + 1] = 0;
  uint16_t got = crc16_update(0, bytes.data(), bytes.size());
  bytes[crc_at] = static_cast<uint8_t>(want & 0xFF);
  bytes[crc_at + 1] = static_cast<uint8_t>(want >> 8);
  return want == got;
}

bool read_more(HeaderInput& in, std::vector<uint8_t>& bytes, size_t n, HeaderStatus* st) {
  size_t old = bytes.size();
  bytes.resize(old + n);
  long r = in.read_full(bytes.data() + old, n);
  if (r < 0) {
    *st = HeaderStatus::kReadError;
    return false;
  }
  if (static_cast<size_t>(r) < n) {
    *st = HeaderStatus::kTruncated;
    return false;
  }
  return true;
}

HeaderStatus bad(std::string* why, const char* text) {
  if (why) *why = text;
  return HeaderStatus::kBad;
}

}  // namespace

bool is_directory_method(const std::string& method) { return method == "-lhd-"; }

bool is_symlink_member(const MemberHeader& h) {
  // The mode decides whatever the method; such a member holds no file.
  if (h.has_unix_mode && (h.unix_mode & kUnixTypeMask) != 0) return (h.unix_mode & kUnixTypeMask) == kUnixLink;
  if (!is_directory_method(h.method)) return false;
  return link_target_bar(h) != std::string::npos;
}

size_t link_target_bar(const MemberHeader& h) {
  if (h.os_id == 'U') return h.path.find('|');
  for (size_t i = 0; i < h.path.size(); ++i) {
    if (sjis_char_len(h.path, i) == 2) {
      ++i;
    } else if (h.path[i] == '|') {
      return i;
    }
  }
  return std::string::npos;
}

bool link_lacks_target(const MemberHeader& h) {
  const size_t bar = link_target_bar(h);
  return bar == std::string::npos || bar + 1 == h.path.size();
}

bool split_link_member(const MemberHeader& h, MemberHeader* entry, std::string* target) {
  const size_t bar = link_target_bar(h);
  if (bar == std::string::npos || bar + 1 == h.path.size()) return false;
  *entry = h;
  entry->path = h.path.substr(0, bar);
  // The exact host path, when there is one, carries the target as it is.
  // Our own raw-bytes extension puts a NUL there; the UTF-16 names a '|'.
  size_t host_bar = h.host_path.find('\0');
  if (host_bar == std::string::npos) host_bar = h.host_path.find('|');
  if (host_bar != std::string::npos) {
    *target = h.host_path.substr(host_bar + 1);
    entry->host_path = h.host_path.substr(0, host_bar);
    if (!target->empty()) return true;
  }
  // Reading made every '/' of the name a backslash; a target that held a
  // backslash of its own came with the exact host path.
  std::string field;
  const std::string stored = h.path.substr(bar + 1);
  for (size_t i = 0; i < stored.size(); ++i) {
    if (h.os_id != 'U' && sjis_char_len(stored, i) == 2) {
      field.append(stored, i++, 2);
    } else {
      field.push_back(stored[i] == '\\' ? '/' : stored[i]);
    }
  }
  std::string utf8;
  *target = h.os_id != 'U' && cp932_to_utf8(field, &utf8) ? utf8 : field;
  return true;
}

bool is_known_method_id(const uint8_t* m) {
  if (m[0] != '-' || m[4] != '-') return false;
  const char a = static_cast<char>(m[1]), b = static_cast<char>(m[2]), c = static_cast<char>(m[3]);
  if (a == 'l' && b == 'h') return (c >= '0' && c <= '7') || c == 'd';
  if (a == 'l' && b == 'z') return c == 's' || c == '4' || c == '5';
  if (a == 'p' && b == 'm') return c >= '0' && c <= '2';
  return false;
}

namespace {

// One header as it is read: its bytes so far, what its extensions said,
// the name field and the raw time stamp.
struct RawHeader {
  std::vector<uint8_t> bytes;
  ExtInfo x;
  std::string base_name;
  uint32_t stamp = 0;
};

// The first kBaseHeaderBytes bytes, common to every level. kEnd for the end
// mark (or nothing more).
HeaderStatus read_base(HeaderInput& in, RawHeader* raw, std::string* why) {
  std::vector<uint8_t>& bytes = raw->bytes;
  HeaderStatus st = HeaderStatus::kOk;
  bytes.resize(1);
  long r = in.read_full(bytes.data(), 1);
  if (r < 0) return HeaderStatus::kReadError;
  if (r == 0) return HeaderStatus::kEnd;
  if (bytes[0] == 0) {
    // A zero byte ends the archive unless a header starts there: a level-2
    // length such as 256 has a zero low byte.
    bytes.resize(kBaseHeaderBytes);
    long got = in.read_full(bytes.data() + 1, kBaseHeaderBytes - 1);
    if (got < 0) return HeaderStatus::kReadError;
    if (static_cast<size_t>(got) < kBaseHeaderBytes - 1 || !looks_like_method(bytes.data())) {
      return HeaderStatus::kEnd;
    }
    if (bytes[20] == 0 || bytes[20] == 1) return bad(why, "header length zero");
    if (bytes[20] != 2) return HeaderStatus::kEnd;
  } else if (!read_more(in, bytes, kBaseHeaderBytes - 1, &st)) {
    return st;
  }
  return looks_like_method(bytes.data()) ? HeaderStatus::kOk : bad(why, "not an LZH member header");
}

// Levels 0 and 1 share a header of at most 257 bytes with a byte checksum.
HeaderStatus read_short_header(HeaderInput& in, RawHeader* raw, size_t* total, std::string* why) {
  HeaderStatus st = HeaderStatus::kOk;
  *total = static_cast<size_t>(raw->bytes[0]) + 2;
  if (*total < kBaseHeaderBytes) return bad(why, "header too short");
  if (!read_more(in, raw->bytes, *total - kBaseHeaderBytes, &st)) return st;
  const uint8_t* b = raw->bytes.data();
  unsigned sum = 0;
  for (size_t i = 2; i < *total; ++i) sum += b[i];
  if ((sum & 0xFF) != b[1]) return bad(why, "header checksum error");
  return HeaderStatus::kOk;
}

HeaderStatus read_level0(HeaderInput& in, RawHeader* raw, MemberHeader* h, std::string* why) {
  size_t total;
  HeaderStatus st = read_short_header(in, raw, &total, why);
  if (st != HeaderStatus::kOk) return st;
  const uint8_t* b = raw->bytes.data();
  size_t n = b[21];
  if (kBaseHeaderBytes + n > total) return bad(why, "name runs past the header");
  raw->base_name.assign(reinterpret_cast<const char*>(b + 22), n);
  // Some old writers left the data CRC out: the header ends after the name.
  h->has_crc = kBaseHeaderBytes + n + 2 <= total;
  if (!h->has_crc && kBaseHeaderBytes + n != total) return bad(why, "name runs past the header");
  h->crc = h->has_crc ? get_u16(b + 22 + n) : 0;
  size_t area = h->has_crc ? 24 + n : total;
  h->os_id = 0;
  if (area < total) {
    h->os_id = b[area];
    // Unix area: 'U', minor version, mtime(4), mode(2), uid(2), gid(2).
    if (b[area] == 'U' && total - area >= 6) {
      raw->x.has_utime = true;
      raw->x.utime = get_u32(b + area + 2);
      if (total - area >= 8) {
        raw->x.has_mode = true;
        raw->x.mode = get_u16(b + area + 6);
      }
    }
  }
  h->mtime = dos_time_to_unix(raw->stamp);
  h->header_size = total;
  return HeaderStatus::kOk;
}

// Level 1: extensions follow the short header, counted in the packed size.
HeaderStatus read_level1(HeaderInput& in, RawHeader* raw, MemberHeader* h, std::string* why) {
  size_t total;
  HeaderStatus st = read_short_header(in, raw, &total, why);
  if (st != HeaderStatus::kOk) return st;
  std::vector<uint8_t>& bytes = raw->bytes;
  const uint8_t* b = bytes.data();
  size_t n = b[21];
  if (kBaseHeaderBytes + n + 5 > total) return bad(why, "name runs past the header");
  raw->base_name.assign(reinterpret_cast<const char*>(b + 22), n);
  h->crc = get_u16(b + 22 + n);
  h->os_id = b[24 + n];
  uint64_t ext_bytes = 0;
  size_t next = get_u16(b + total - 2);
  while (next != 0) {
    if (next < 3) return bad(why, "bad extended header size");
    if (bytes.size() + next > kMaxHeaderBytes) return bad(why, "header too long");
    size_t at = bytes.size();
    if (!read_more(in, bytes, next, &st)) return st;
    take_ext(bytes.data() + at, next - 2, at, &raw->x);
    ext_bytes += next;
    next = get_u16(bytes.data() + at + next - 2);
  }
  if (ext_bytes > h->packed_size) return bad(why, "extended headers longer than the member");
  h->packed_size -= ext_bytes;
  h->mtime = dos_time_to_unix(raw->stamp);
  h->header_size = bytes.size();
  return HeaderStatus::kOk;
}

HeaderStatus read_level2(HeaderInput& in, RawHeader* raw, MemberHeader* h, std::string* why) {
  HeaderStatus st = HeaderStatus::kOk;
  size_t total = get_u16(raw->bytes.data());
  if (total < kLevel2BaseBytes) return bad(why, "header too short");
  if (!read_more(in, raw->bytes, total - kBaseHeaderBytes, &st)) return st;
  const uint8_t* b = raw->bytes.data();
  h->crc = get_u16(b + 21);
  h->os_id = b[23];
  size_t pos = kLevel2BaseBytes;
  size_t next = get_u16(b + 24);
  while (next != 0) {
    if (next < 3 || pos + next > total) return bad(why, "bad extended header size");
    take_ext(b + pos, next - 2, pos, &raw->x);
    size_t following = get_u16(b + pos + next - 2);
    pos += next;
    next = following;
  }
  h->mtime = raw->stamp;
  h->header_size = total;
  return HeaderStatus::kOk;
}

HeaderStatus read_level3(HeaderInput& in, RawHeader* raw, MemberHeader* h, std::string* why) {
  HeaderStatus st = HeaderStatus::kOk;
  if (get_u16(raw->bytes.data()) != 4) return bad(why, "unknown level-3 word size");
  if (!read_more(in, raw->bytes, kLevel3BaseBytes - kBaseHeaderBytes, &st)) return st;
  size_t total = get_u32(raw->bytes.data() + 24);
  if (total < kLevel3BaseBytes || total > kMaxHeaderBytes) return bad(why, "bad header length");
  if (!read_more(in, raw->bytes, total - kLevel3BaseBytes, &st)) return st;
  const uint8_t* b = raw->bytes.data();
  h->crc = get_u16(b + 21);
  h->os_id = b[23];
  size_t pos = kLevel3BaseBytes;
  size_t next = get_u32(b + 28);
  while (next != 0) {
    if (next < 5 || next > total || pos + next > total) return bad(why, "bad extended header size");
    take_ext(b + pos, next - 4, pos, &raw->x);
    size_t following = get_u32(b + pos + next - 4);
    pos += next;
    next = following;
  }
  h->mtime = raw->stamp;
  h->header_size = total;
  return HeaderStatus::kOk;
}

// What the extensions say over the base header, and the member's paths.
HeaderStatus finish_header(RawHeader& raw, MemberHeader* h, std::string* why) {
  const ExtInfo& x = raw.x;
  if (!header_crc_ok(raw.bytes, x.crc_at)) return bad(why, "header CRC error");
  h->has_header_crc = x.crc_at >= 0;
  if (x.has_attr) h->attr = x.attr;
  if (x.has_wide) {
    h->packed_size = x.wide_packed;
    h->original_size = x.wide_original;
  }
  if (x.has_utime && h->level < 2) h->mtime = x.utime;
  h->has_unix_mode = x.has_mode;
  h->unix_mode = x.mode;

  // Amiga writers put a file note after a NUL in the name field.
  std::string& base_name = raw.base_name;
  size_t nul = base_name.find('\0');
  if (nul != std::string::npos) {
    if (!x.has_name) h->name_note = "its stored name " + printable_name(base_name) + " is cut at a NUL byte";
    base_name.resize(nul);
  }
  std::string name = x.has_name ? x.name : base_name;
  std::string path;
  if (x.has_dir && !x.dir.empty()) {
    path = x.dir;
    unsigned char last = static_cast<unsigned char>(path.back());
    if (!name.empty() && last != 0xFF && last != '/' && !(last == '\\' && sjis_class_at(path.c_str(), path.size() - 1) == SJIS_SINGLE)) {
      path.push_back('\\');
    }
  }
  path += name;
  h->path = to_dos_separators(path);
  std::string wide_note;
  h->host_path = host_path_from(x, h->path, is_directory_method(h->method), &wide_note);
  if (!wide_note.empty()) h->name_note += (h->name_note.empty() ? "" : "; ") + wide_note;
  return HeaderStatus::kOk;
}

}  // namespace

HeaderStatus read_member_header(HeaderInput& in, MemberHeader* h, std::string* why) {
  *h = MemberHeader();
  RawHeader raw;
  HeaderStatus st = read_base(in, &raw, why);
  if (st != HeaderStatus::kOk) return st;
  const uint8_t* b = raw.bytes.data();
  h->method.assign(reinterpret_cast<const char*>(b + 2), 5);
  h->packed_size = get_u32(b + 7);
  h->original_size = get_u32(b + 11);
  raw.stamp = get_u32(b + 15);
  h->attr = b[19];
  h->level = b[20];
  switch (h->level) {
    case 0: st = read_level0(in, &raw, h, why); break;
    case 1: st = read_level1(in, &raw, h, why); break;
    case 2: st = read_level2(in, &raw, h, why); break;
    case 3: st = read_level3(in, &raw, h, why); break;
    default: return bad(why, "unknown header level");
  }
  if (st != HeaderStatus::kOk) return st;
  return finish_header(raw, h, why);
}
