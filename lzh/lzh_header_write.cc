// Writing level-2 member headers.
#include "lzh/lzh_header.h"

#include "codec/common/codec.h"
#include "common/cp932.h"
#include "common/sjis.h"
#include "common/utf16.h"

namespace {

constexpr size_t kLevel2BaseBytes = 26;   // up to and including the first ext size
constexpr uint8_t kExtCrc = 0x00, kExtName = 0x01, kExtDir = 0x02, kExtAttr = 0x40,
                  kExtWideSizes = 0x42, kExtNameUtf16 = 0x44, kExtDirUtf16 = 0x45, kExtCodePage = 0x46,
                  kExtUnixMode = 0x50;
constexpr size_t kExtFraming = 3;          // type byte and the next size field
constexpr uint32_t kCodePage932 = 932;
constexpr uint16_t kUtf16DirSeparator = 0xFFFF;
constexpr uint32_t kUnixModeBits = 0xFFFF;  // type and permission bits, as 0x50 holds them

void put_u16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put_u32(std::string& s, uint64_t v) {
  put_u16(s, static_cast<uint32_t>(v & 0xFFFF));
  put_u16(s, static_cast<uint32_t>((v >> 16) & 0xFFFF));
}

// The extensions that carry the exact host path: data of 0x44 and 0x45
// (empty when not written) and of our raw-bytes extension.
struct HostPathExts {
  bool any = false;
  std::string name16, dir16, raw;
};

HostPathExts host_path_exts(const NewMemberHeader& m) {
  HostPathExts e;
  if (m.host_path.empty()) return e;
  e.any = true;
  e.raw = std::string(kExtHostPathMagic) + m.host_path;
  // A directory entry has no file name: the whole path is its folder.
  std::string dir = m.host_path, name;
  if (!m.name.empty()) {
    size_t slash = m.host_path.rfind('/');
    dir = slash == std::string::npos ? std::string() : m.host_path.substr(0, slash);
    name = m.host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  if (!m.link_target.empty()) {
    name += '|';
    name += m.link_target;
    // No host name holds a NUL: our own reader splits there, whatever '|'
    // the link's own name holds.
    e.raw += '\0';
    e.raw += m.link_target;
  }
  std::string name16, dir16, part16;
  if (!utf8_to_utf16le(name, &name16)) return e;
  size_t start = 0;
  while (start < dir.size()) {
    size_t slash = dir.find('/', start);
    if (slash == std::string::npos) slash = dir.size();
    if (slash > start) {
      if (!utf8_to_utf16le(dir.substr(start, slash - start), &part16)) return e;
      dir16 += part16;
      put_u16(dir16, kUtf16DirSeparator);
    }
    start = slash + 1;
  }
  e.name16 = std::move(name16);
  e.dir16 = std::move(dir16);
  return e;
}

void put_ext(std::string& h, uint8_t type, const std::string& data) {
  put_u16(h, static_cast<uint32_t>(data.size() + kExtFraming));
  h.push_back(static_cast<char>(type));
  h += data;
}

// The target as the name extension holds it; *exact false when only the
// host path extensions can carry it as it is.
std::string link_target_field(const std::string& target, bool* exact) {
  std::string form, back;
  // A backslash would read back as a separator.
  *exact = target.find('\\') == std::string::npos && utf8_to_cp932(target, &form) &&
           cp932_to_utf8(form, &back) && back == target;
  return *exact ? form : target;
}

}  // namespace

std::string encode_level2_header(const NewMemberHeader& given) {
  NewMemberHeader linked;
  const NewMemberHeader* mp = &given;
  if (!given.link_target.empty()) {
    linked = given;
    bool exact = true;
    linked.name += '|';
    linked.name += link_target_field(given.link_target, &exact);
    if (!exact && linked.host_path.empty()) {
      linked.host_path = dos_path_to_host(given.dir.empty() ? given.name : given.dir + "\\" + given.name);
    }
    mp = &linked;
  }
  const NewMemberHeader& m = *mp;
  std::string dir;
  if (!m.dir.empty()) {
    for (size_t i = 0; i < m.dir.size(); ++i) {
      char c = m.dir[i];
      if (sjis_char_len(m.dir, i) == 2) {
        dir.push_back(c);
        dir.push_back(m.dir[++i]);
      } else if (c == '\\') {
        dir.push_back(static_cast<char>(0xFF));
      } else {
        dir.push_back(c);
      }
    }
    if (static_cast<unsigned char>(dir.back()) != 0xFF) dir.push_back(static_cast<char>(0xFF));
  }
  HostPathExts exact = host_path_exts(m);
  std::string code_page, mode;
  put_u32(code_page, kCodePage932);
  put_u16(mode, m.unix_mode & kUnixModeBits);
  size_t crc_len = 2;
  auto total_for = [&](size_t crc_data) {
    size_t t = kLevel2BaseBytes + (crc_data + 3) + (m.name.size() + 3) + 5;
    if (!dir.empty()) t += dir.size() + 3;
    if (m.wide_sizes) t += 16 + 3;
    if (m.has_unix_mode) t += mode.size() + kExtFraming;
    if (exact.any) t += code_page.size() + exact.raw.size() + 2 * kExtFraming;
    if (!exact.name16.empty()) t += exact.name16.size() + kExtFraming;
    if (!exact.dir16.empty()) t += exact.dir16.size() + kExtFraming;
    return t;
  };
  size_t total = total_for(crc_len);
  // A low byte of 0 would read as the end mark to some readers.
  if (total % 256 == 0) total = total_for(++crc_len);
  if (total > kMaxHeaderBytes) return std::string();

  std::string h;
  h.reserve(total);
  put_u16(h, static_cast<uint32_t>(total));
  h.append(m.method, 5);
  put_u32(h, m.wide_sizes ? (m.packed_size & kMax32BitSize) : m.packed_size);
  put_u32(h, m.wide_sizes ? (m.original_size & kMax32BitSize) : m.original_size);
  int64_t t = m.mtime < 0 ? 0 : (m.mtime > static_cast<int64_t>(kMax32BitSize) ? kMax32BitSize : m.mtime);
  put_u32(h, static_cast<uint64_t>(t));
  h.push_back(0x20);
  h.push_back(2);
  put_u16(h, m.crc);
  h.push_back('M');
  // Chain: each header is type, data, size of the next one.
  put_u16(h, static_cast<uint32_t>(crc_len + 3));
  size_t crc_at = h.size() + 1;
  h.push_back(static_cast<char>(kExtCrc));
  h.append(crc_len, '\0');
  put_u16(h, static_cast<uint32_t>(m.name.size() + 3));
  h.push_back(static_cast<char>(kExtName));
  h += m.name;
  if (!dir.empty()) {
    put_u16(h, static_cast<uint32_t>(dir.size() + 3));
    h.push_back(static_cast<char>(kExtDir));
    h += dir;
  }
  put_u16(h, 5);
  h.push_back(static_cast<char>(kExtAttr));
  h.push_back(static_cast<char>(m.attr));
  h.push_back('\0');
  if (m.wide_sizes) {
    put_u16(h, 19);
    h.push_back(static_cast<char>(kExtWideSizes));
    put_u32(h, m.packed_size);
    put_u32(h, m.packed_size >> 32);
    put_u32(h, m.original_size);
    put_u32(h, m.original_size >> 32);
  }
  if (m.has_unix_mode) put_ext(h, kExtUnixMode, mode);
  if (exact.any) {
    // The code page must come before the UTF-16 names, or bsdtar ignores them.
    put_ext(h, kExtCodePage, code_page);
    if (!exact.name16.empty()) put_ext(h, kExtNameUtf16, exact.name16);
    if (!exact.dir16.empty()) put_ext(h, kExtDirUtf16, exact.dir16);
    put_ext(h, kExtHostPath, exact.raw);
  }
  put_u16(h, 0);
  if (h.size() != total) return std::string();
  uint16_t crc = crc16_update(0, reinterpret_cast<const uint8_t*>(h.data()), h.size());
  h[crc_at] = static_cast<char>(crc & 0xFF);
  h[crc_at + 1] = static_cast<char>(crc >> 8);
  return h;
}
