/*
 * Gathers what a member header's extensions say and works out the exact host path from them.
 * take_ext is called for each extension in chain order and only records into the shared ExtInfo; a
 * repeated type overwrites what came before, and fixed-size data that is too short is ignored.
 * host_path_from must wait until the chain is read, since name and folder come in separate
 * extensions. It prefers the raw bytes, then the UTF-16 names, and fills a missing half from the
 * code page 932 path.
 */
#include "lzh/lzh_header_ext.h"

#include <cstring>

#include "common/utf16.h"
#include "common/utf8.h"
#include "lzh/lzh_header.h"

namespace {

constexpr uint8_t kExtCrc = 0x00, kExtName = 0x01, kExtDir = 0x02, kExtAttr = 0x40,
                  kExtWideSizes = 0x42, kExtWideName = 0x44, kExtWideDir = 0x45, kExtCodePage = 0x46,
                  kExtUnixMode = 0x50, kExtUnixTime = 0x54;
constexpr uint16_t kWideSeparator = 0xFFFF;

uint64_t get_u64(const uint8_t* p) {
  return static_cast<uint64_t>(get_u32(p)) | (static_cast<uint64_t>(get_u32(p + 4)) << 32);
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
    // Runs of separators collapse into one '/', and trailing ones are dropped after the loop, so a
    // name of separators alone comes out empty.
    if (c == kWideSeparator || c == '\\' || c == '/') {
      // A leading one is kept: the name is absolute, and extraction says so.
      if (out->empty() || out->back() != '/') out->push_back('/');
      ++i;
      continue;
    }
    if (c == 0) return false;
    // A surrogate pair uses two units, so the index moves on by what was decoded; 0 marks a broken
    // sequence.
    size_t units = decode_utf16le(w, i, &c);
    if (units == 0) return false;
    append_utf8(c, out);
    i += units;
  }
  while (!out->empty() && out->back() == '/') out->pop_back();
  return true;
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

}  // namespace

void take_ext(const uint8_t* e, size_t len, size_t offset_in_header, ExtInfo* x) {
  if (len < 1) return;
  uint8_t type = e[0];
  const uint8_t* d = e + 1;
  size_t n = len - 1;
  switch (type) {
    case kExtCrc:
      // Skips the type byte so that crc_at points at the CRC itself, which header_crc_ok zeroes
      // before summing. An extension at offset 26 gives 27.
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
        // Only the low byte is kept; the DOS attributes used here fit in it.
        x->attr = d[0];
      }
      break;
    case kExtWideSizes:
      // Both sizes are needed, eight bytes each; with less, the 32-bit sizes of the base header
      // stand.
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
      // Another writer may use this type for something else, so data without the magic is ignored.
      if (n >= m && std::memcmp(d, kExtHostPathMagic, m) == 0) {
        x->has_raw_path = true;
        x->raw_path.assign(reinterpret_cast<const char*>(d + m), n - m);
      }
      break;
    }
    case kExtUnixTime:
      if (n >= 4) {
        x->has_utime = true;
        // The value is read as unsigned, so a stamp with its top bit set stays positive in the
        // 64-bit field.
        x->utime = get_u32(d);
      }
      break;
    default:
      break;
  }
}

// 0xFF and '/' separate components like '\'.
std::string to_dos_separators(const std::string& s) {
  // Going byte by byte is enough here: the second byte of a code page 932 pair lies between 0x40
  // and 0xFC, so neither 0xFF nor '/' can be half of a character.
  std::string out = s;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) == 0xFF || c == '/') c = '\\';
  }
  return out;
}

std::string host_path_from(const ExtInfo& x, const std::string& dos_path, bool is_dir, std::string* note) {
  if (x.has_raw_path) return x.raw_path;
  if (!x.has_wide_name && !x.has_wide_dir) return std::string();
  std::string name, dir;
  // One unusable half rejects both, so a converted name is never joined to a folder that failed to
  // convert.
  if ((x.has_wide_name && !wide_to_utf8(x.wide_name, &name)) || (x.has_wide_dir && !wide_to_utf8(x.wide_dir, &dir))) {
    *note = "its UTF-16 name holds a NUL or a broken character; the code page 932 name is used";
    return std::string();
  }
  // Either half may be absolute; the whole is then absolute once.
  bool rooted = (!name.empty() && name[0] == '/') || (!dir.empty() && dir[0] == '/');
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  while (!dir.empty() && dir[0] == '/') dir.erase(0, 1);
  // The leading '/' was taken off both halves and is put back once: /a and /b.txt give /a/b.txt.
  if (rooted) {
    std::string rest = host_path_from_parts(x, dos_path, is_dir, name, dir);
    return rest.empty() ? rest : "/" + rest;
  }
  return host_path_from_parts(x, dos_path, is_dir, name, dir);
}
