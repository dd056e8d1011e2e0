// Writing level-2 member headers.
#include "archiver/lzh_header.h"

#include "archiver/codec/codec.h"
#include "common/sjis.h"

namespace {

constexpr size_t kLevel2BaseBytes = 26;   // up to and including the first ext size
constexpr uint8_t kExtCrc = 0x00, kExtName = 0x01, kExtDir = 0x02, kExtAttr = 0x40,
                  kExtWideSizes = 0x42;

// Low byte first on any host; bits above the low 16 are dropped without notice, so the value has
// to fit.
void put_u16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Writes the low 32 bits only. A 64-bit size takes two calls, the second with the value shifted
// right by 32.
void put_u32(std::string& s, uint64_t v) {
  put_u16(s, static_cast<uint32_t>(v & 0xFFFF));
  put_u16(s, static_cast<uint32_t>((v >> 16) & 0xFFFF));
}

}  // namespace

// The total length is the first field, so it is worked out before anything is written; the CRC
// covers the finished header, so it is patched in last. An empty string means the header would be
// too long.
std::string encode_level2_header(const NewMemberHeader& m) {
  std::string dir;
  if (!m.dir.empty()) {
    for (size_t i = 0; i < m.dir.size(); ++i) {
      char c = m.dir[i];
      // In code page 932 the second byte of a pair can be 0x5C, the same as a backslash. Copying
      // the pair whole keeps such a character from being split by a separator.
      if (is_lead_byte(c) && i + 1 < m.dir.size()) {
        dir.push_back(c);
        dir.push_back(m.dir[++i]);
      } else if (c == '\\') {
        dir.push_back(static_cast<char>(0xFF));
      } else {
        dir.push_back(c);
      }
    }
    // dir cannot be empty here, as the loop pushes a byte for each one it reads. "a\b" ends up as
    // a, FF, b, FF.
    if (static_cast<unsigned char>(dir.back()) != 0xFF) dir.push_back(static_cast<char>(0xFF));
  }
  size_t crc_len = 2;
  auto total_for = [&](size_t crc_data) {
    // Must match the bytes appended below. The 3 is a type byte and the two-byte size of the next
    // header. With a five-byte name and no directory: 26 + 5 + 8 + 5 = 44.
    size_t t = kLevel2BaseBytes + (crc_data + 3) + (m.name.size() + 3) + 5;
    if (!dir.empty()) t += dir.size() + 3;
    if (m.wide_sizes) t += 16 + 3;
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
  // With wide_sizes the low halves stand here and the full values follow in their own extension.
  // Without it put_u32 drops the high half, so the caller has to set the flag for larger sizes.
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
  // h.size() is where the type byte goes, so the CRC starts one past it.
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
  put_u16(h, 0);
  // Taken while the CRC field still holds zeros, and after the last append, because it covers
  // every byte of the header.
  uint16_t crc = crc16_update(0, reinterpret_cast<const uint8_t*>(h.data()), h.size());
  h[crc_at] = static_cast<char>(crc & 0xFF);
  h[crc_at + 1] = static_cast<char>(crc >> 8);
  return h;
}
