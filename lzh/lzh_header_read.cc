// read_member_header: the base header every level shares, one reader per
// level, then what the extensions say over the base header.
#include "lzh/lzh_header.h"

#include <vector>

#include "codec/common/codec.h"
#include "common/sjis.h"
#include "lzh/lzh_header_ext.h"
#include "lzh/member_name.h"
#include "platform/clock.h"

namespace {

constexpr size_t kLevel2BaseBytes = 26;   // up to and including the first ext size
constexpr size_t kLevel3BaseBytes = 32;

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

// The extensions of a level-2 or level-3 header: each one's size field
// (`width` bytes: 2 or 4) counts the extension with the next size field,
// which ends it. False when a size does not fit in the header's `total`.
bool take_ext_chain(const uint8_t* b, size_t total, size_t pos, size_t next, size_t width, RawHeader* raw) {
  while (next != 0) {
    if (next < width + 1 || next > total || pos + next > total) return false;
    take_ext(b + pos, next - width, pos, &raw->x);
    const size_t following = width == 2 ? get_u16(b + pos + next - 2) : get_u32(b + pos + next - 4);
    pos += next;
    next = following;
  }
  return true;
}

HeaderStatus read_level2(HeaderInput& in, RawHeader* raw, MemberHeader* h, std::string* why) {
  HeaderStatus st = HeaderStatus::kOk;
  size_t total = get_u16(raw->bytes.data());
  if (total < kLevel2BaseBytes) return bad(why, "header too short");
  if (!read_more(in, raw->bytes, total - kBaseHeaderBytes, &st)) return st;
  const uint8_t* b = raw->bytes.data();
  h->crc = get_u16(b + 21);
  h->os_id = b[23];
  if (!take_ext_chain(b, total, kLevel2BaseBytes, get_u16(b + 24), 2, raw)) {
    return bad(why, "bad extended header size");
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
  if (!take_ext_chain(b, total, kLevel3BaseBytes, get_u32(b + 28), 4, raw)) {
    return bad(why, "bad extended header size");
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
