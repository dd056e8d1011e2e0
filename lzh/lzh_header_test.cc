/*
 * Exercises the header reader and the level-2 encoder from memory, with no archive on disk.
 * Encoded bytes are checked by two routes: parse() runs the real reader, while ext_chain() walks
 * the raw extension chain independently, so a matching mistake in encoder and reader can still
 * show. Layouts the encoder does not write come from level0(), from level2_with(), or from bytes
 * set by hand. The tests share constants and helpers but no mutable state, so they can run in any
 * order.
 */
#include "lzh/lzh_header.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "codec/common/codec.h"
#include "lzh/lzh_test_builder.h"

namespace {

// Serves a string as the reader's input. A request past the end gives a short count, which is how
// the reader gets to see truncated data.
class MemoryInput : public HeaderInput {
 public:
  explicit MemoryInput(std::string bytes) : b_(std::move(bytes)) {}
  long read_full(uint8_t* buf, size_t n) override {
    // pos_ never passes b_.size(), so the subtraction cannot wrap. At the end k is 0 and the call
    // returns 0.
    size_t k = std::min(n, b_.size() - pos_);
    std::copy(b_.begin() + pos_, b_.begin() + pos_ + k, buf);
    pos_ += k;
    return static_cast<long>(k);
  }

 private:
  std::string b_;
  size_t pos_ = 0;
};

// The reason text is dropped here; a test that needs it must call read_member_header() itself.
// Several tests pass the same MemberHeader twice, so they also rely on the reader clearing fields
// left from the earlier call.
HeaderStatus parse(const std::string& bytes, MemberHeader* h) {
  MemoryInput in(bytes);
  std::string why;
  return read_member_header(in, h, &why);
}

TEST(LzhHeaderTest, Level2RoundTrip) {
  // path is the expected result: dir and name joined by a backslash. With an empty name, the
  // directory entry, the path ends in the backslash.
  struct Row {
    const char* method;
    std::string dir, name;
    uint64_t packed, original;
    bool wide;
    std::string path;
  } rows[] = {
      {"-lh5-", "", "A.TXT", 10, 20, false, "A.TXT"},
      {"-lh7-", "SUB\\DEEP", "B.BIN", 1, 2, false, "SUB\\DEEP\\B.BIN"},
      {"-lh0-", "\x83\x5C", "C", 3, 3, false, "\x83\x5C\\C"},  // a 0x5C second byte is kept
      {"-lhd-", "DIR\\ONLY", "", 0, 0, false, "DIR\\ONLY\\"},
      {"-lh6-", "", "HUGE", 5000000000ull, 6000000000ull, true, "HUGE"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    NewMemberHeader m;
    m.method = r.method;
    m.dir = r.dir;
    m.name = r.name;
    m.packed_size = r.packed;
    m.original_size = r.original;
    m.mtime = 1700000000;
    m.crc = 0xBEEF;
    m.attr = 0x21;
    // Sizes of 5000000000 and 6000000000 do not fit the 32-bit base fields, so the full values
    // have to travel in the 0x42 extension.
    m.wide_sizes = r.wide;
    std::string bytes = encode_level2_header(m);
    ASSERT_FALSE(bytes.empty());
    // Offsets follow from the fixed part: length 2, method 5, two sizes of 4 and time 4 put the
    // 0x20 byte at 19. Level at 20 and data CRC at 21 and 22 then put the system id at 23.
    EXPECT_EQ(bytes[19], 0x20);
    EXPECT_EQ(bytes[23], 'M');
    MemberHeader h;
    // The extra zero byte stands for the archive's end mark. The header_size check below proves
    // that the reader does not count it as part of the header.
    ASSERT_EQ(parse(bytes + std::string(1, '\0'), &h), HeaderStatus::kOk);
    EXPECT_EQ(h.method, r.method);
    EXPECT_EQ(h.path, r.path);
    EXPECT_EQ(h.packed_size, r.packed);
    EXPECT_EQ(h.original_size, r.original);
    EXPECT_EQ(h.mtime, 1700000000);
    EXPECT_EQ(h.crc, 0xBEEF);
    EXPECT_EQ(h.attr, 0x21);
    EXPECT_EQ(h.level, 2);
    EXPECT_EQ(h.header_size, bytes.size());
  }
}

TEST(LzhHeaderTest, TotalLengthNeverAMultipleOf256) {
  for (size_t dir : {0, 1, 200}) {
    // Without a folder the length is 39 + n, so n = 217 would give 256 and the encoder must grow
    // the CRC extension by one byte to reach 257. Going up to 799 meets that case again at 473 and
    // 729; the 200-byte folder moves the first one to n = 13.
    for (size_t n = 0; n < 800; ++n) {
      NewMemberHeader m;
      m.dir = std::string(dir, 'd');
      m.name = std::string(n, 'n');
      std::string b = encode_level2_header(m);
      ASSERT_FALSE(b.empty());
      ASSERT_NE(b.size() % 256, 0u) << n;
      // The casts keep bytes above 0x7F from being sign-extended where char is signed, which would
      // spoil the comparison.
      ASSERT_EQ(static_cast<unsigned char>(b[0]) | (static_cast<unsigned char>(b[1]) << 8), b.size());
      MemberHeader h;
      ASSERT_EQ(parse(b, &h), HeaderStatus::kOk) << n;
      // The extra 1 is the separator between folder and name, present only when there is a folder.
      ASSERT_EQ(h.path.size(), (dir ? dir + 1 : 0) + n);
    }
  }
}

TEST(LzhHeaderTest, BadHeaderCrcIsRefused) {
  NewMemberHeader m;
  m.name = "X";
  std::string b = encode_level2_header(m);
  // The attribute extension and the closing zero size take the last seven bytes, so the eighth
  // from the end is the one-byte name. X becomes Y, all lengths stay valid, and the header CRC is
  // what has to catch it.
  b[b.size() - 8] ^= 1;  // inside the attribute extension
  MemberHeader h;
  EXPECT_EQ(parse(b, &h), HeaderStatus::kBad);
}

// A level-0 header: H, checksum, method, sizes, DOS time, attribute, 0, name, CRC.
std::string level0(const std::string& name, const std::string& extra) {
  std::string b(22, '\0');
  b += static_cast<char>(0);
  b.resize(22);
  b.replace(2, 5, "-lh0-");
  // Low bytes of the packed and original sizes; both are 5, as fits a stored member.
  b[7] = 5;
  b[11] = 5;
  // 2010-01-01 00:00:00 as a DOS date: year 30, month 1, day 1.
  uint32_t dos = (30u << 25) | (1u << 21) | (1u << 16);
  // Written low byte first: 0x3C210000 is stored as 00 00 21 3C, with the date in the upper half
  // and a time of midnight in the lower.
  for (int i = 0; i < 4; ++i) b[15 + i] = static_cast<char>((dos >> (8 * i)) & 0xFF);
  b[19] = 0x20;
  b[20] = 0;
  b[21] = static_cast<char>(name.size());
  // The name length is a single byte, so callers must keep names to 255 bytes, and the whole
  // header has to fit the one-byte length as well.
  b += name;
  b += "\x34\x12";
  b += extra;
  // The length leaves out itself and the checksum. For DIR\FILE.TXT the header is 22 + 12 + 2 = 36
  // bytes and this byte is 34.
  b[0] = static_cast<char>(b.size() - 2);
  unsigned sum = 0;
  // The sum starts at byte 2, after all other fields are final. Any later change to those bytes
  // needs a new checksum, as Level0WithoutDataCrc shows.
  for (size_t i = 2; i < b.size(); ++i) sum += static_cast<unsigned char>(b[i]);
  b[1] = static_cast<char>(sum & 0xFF);
  return b;
}

TEST(LzhHeaderTest, Level0) {
  MemberHeader h;
  ASSERT_EQ(parse(level0("DIR\\FILE.TXT", ""), &h), HeaderStatus::kOk);
  EXPECT_EQ(h.path, "DIR\\FILE.TXT");
  EXPECT_EQ(h.crc, 0x1234);
  EXPECT_EQ(h.packed_size, 5u);
  EXPECT_EQ(h.level, 0);
  // A Unix area carries the time in Unix seconds.
  std::string unix_area("U\0\x00\xe1\x3c\x4b\xa4\x81\0\0\0\0", 12);
  ASSERT_EQ(parse(level0("unix/name", unix_area), &h), HeaderStatus::kOk);
  // Slashes in a stored Unix name come back as backslashes, so path has one separator whatever
  // system wrote it.
  EXPECT_EQ(h.path, "unix\\name");
  // Bytes 2 to 5 of the area, 00 E1 3C 4B, read low byte first. This value has to win over the DOS
  // time in the base header.
  EXPECT_EQ(h.mtime, 0x4b3ce100);
  EXPECT_EQ(h.os_id, 'U');
  // A wrong checksum is refused.
  std::string b = level0("A", "");
  b[1] ^= 0x55;
  EXPECT_EQ(parse(b, &h), HeaderStatus::kBad);
  // The Amiga file note after a NUL is not part of the name.
  ASSERT_EQ(parse(level0(std::string("N.TXT\0note", 10), ""), &h), HeaderStatus::kOk);
  // The stored name field is 10 bytes long, but the path stops at the NUL after 5.
  EXPECT_EQ(h.path, "N.TXT");
}

TEST(LzhHeaderTest, EndAndTruncation) {
  MemberHeader h;
  EXPECT_EQ(parse("", &h), HeaderStatus::kEnd);
  EXPECT_EQ(parse(std::string(1, '\0'), &h), HeaderStatus::kEnd);
  NewMemberHeader m;
  m.name = "T.TXT";
  std::string b = encode_level2_header(m);
  // Starts at 1 because empty input is a normal end, not a truncation. The header is 44 bytes
  // long, so its first byte is not zero and a one-byte prefix cannot pass for the end mark.
  for (size_t n = 1; n < b.size(); ++n) {
    EXPECT_EQ(parse(b.substr(0, n), &h), HeaderStatus::kTruncated) << n;
  }
}

// Mutated and cut headers of every level: any answer is fine, a crash or
// a read past the buffer is not (run under the sanitizers).
TEST(LzhHeaderTest, HostileBytesNeverCrash) {
  std::vector<std::string> seeds;
  NewMemberHeader m;
  m.dir = "A\\B";
  m.name = "C.TXT";
  seeds.push_back(encode_level2_header(m));
  seeds.push_back(level0("X\\Y.Z", std::string("U\0\0\0\0\0\0\0\0\0\0\0", 12)));
  std::string l1 = level0("N", "");
  l1[20] = 1;
  seeds.push_back(l1);
  std::string l3(32, '\0');
  l3[0] = 4;
  l3.replace(2, 5, "-lh5-");
  l3[19] = 0x20;
  // Byte 20 is the level in all four seeds, and it selects the layout the reader follows. Here it
  // is 3, whose length fields are four bytes wide.
  l3[20] = 3;
  l3[24] = 40;
  l3[28] = 8;
  l3 += std::string("\x01NAME\0\0\0\0", 9);
  seeds.push_back(l3);
  // A fixed seed repeats the same mutations on each run, so a failing round can be reproduced.
  std::mt19937 rng(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string b = seeds[round % seeds.size()];
    int flips = 1 + static_cast<int>(rng() % 6);
    // Flips come before the cut below: the cut may leave an empty string, and the modulo by
    // b.size() would then divide by zero.
    for (int f = 0; f < flips; ++f) b[rng() % b.size()] = static_cast<char>(rng() & 0xFF);
    // The + 1 lets the new length be anything from 0 to the full size, both included.
    if (rng() % 3 == 0) b.resize(rng() % (b.size() + 1));
    if (rng() % 4 == 0) b += std::string(rng() % 300, static_cast<char>(rng() & 0xFF));
    MemberHeader h;
    // A mutated header may still be valid. What must hold then is that the path stays within the
    // header limit and the method has its five characters.
    if (parse(b, &h) == HeaderStatus::kOk) {
      ASSERT_LE(h.path.size(), kMaxHeaderBytes);
      ASSERT_EQ(h.method.size(), 5u);
    }
  }
}

TEST(LzhHeaderTest, SymlinkMembers) {
  MemberHeader h;
  h.method = "-lhd-";
  h.path = "link|target";
  EXPECT_TRUE(is_symlink_member(h));
  h.path = "dir\\";
  EXPECT_FALSE(is_symlink_member(h));
  // The path still has no bar, so the link type in the mode must be enough to make this a link.
  h.has_unix_mode = true;
  h.unix_mode = 0120777;
  EXPECT_TRUE(is_symlink_member(h));
}

// Writing: the extensions that carry exact host names and modes.

struct Ext {
  uint8_t type;
  // Payload alone, without the type byte in front or the size of the next extension behind.
  std::string data;
};

// The extension chain of an encoded level-2 header, in order.
std::vector<Ext> ext_chain(const std::string& h) {
  std::vector<Ext> out;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(h.data());
  // The first extension's size sits at 24, the end of the 26-byte base. It is read before any
  // bounds check, so the caller must pass a complete header and not the empty string of a failed
  // encode.
  size_t at = 24;
  size_t next = get_u16(b + at);
  at += 2;
  while (next != 0) {
    EXPECT_GE(next, 3u);
    EXPECT_LE(at + next, h.size());
    // The EXPECT lines above record a failure but carry on, so this break is what keeps next - 3
    // from wrapping and the reads inside the string.
    if (next < 3 || at + next > h.size()) break;
    // A size counts the type byte, the data and the following two-byte size. The attribute
    // extension has size 5, which leaves 2 bytes of data.
    out.push_back({b[at], h.substr(at + 1, next - 3)});
    at += next - 2;
    next = get_u16(b + at);
    at += 2;
  }
  // The zero size must be the last thing in the header; leftover bytes would mean that the lengths
  // disagree.
  EXPECT_EQ(at, h.size());
  return out;
}

// Takes raw code units, so a test can spell out surrogate halves and the 0xFFFF folder separator.
// 0x65E5 becomes the bytes E5 65.
std::string utf16le(std::initializer_list<uint16_t> units) {
  std::string s;
  for (uint16_t u : units) {
    s.push_back(static_cast<char>(u & 0xFF));
    s.push_back(static_cast<char>(u >> 8));
  }
  return s;
}

TEST(LzhHeaderWriteTest, ExactNamesTravelBesideTheStandIn) {
  // 932 is 0x03A4, stored as four bytes with the low byte first.
  const std::string cp932 = std::string("\xA4\x03\0\0", 4);
  struct Row {
    const char* label;
    std::string dir, name, host_path;
    // UTF-16 forms are written for the whole path or not at all: a folder that is not UTF-8 also
    // drops 0x44 for a name that would convert. The raw copy in 0x5A remains in either case.
    std::vector<uint8_t> types;   // after CRC, name, dir, attribute
    std::string name16, dir16;    // expected 0x44 / 0x45 data
  } rows[] = {
      {"plain name: nothing extra", "SUB", "A.TXT", "", {}, "", ""},
      {"file in a folder", "SRC\\_", "__.TXT", "src/\xC3\xA9/\xF0\x9F\x98\x80\xE6\x97\xA5.txt",
       {0x46, 0x44, 0x45, 0x5A},
       utf16le({0xD83D, 0xDE00, 0x65E5, '.', 't', 'x', 't'}), utf16le({'s', 'r', 'c', 0xFFFF, 0xE9, 0xFFFF})},
      {"file without a folder", "", "_.TXT", "\xC3\xA9.txt", {0x46, 0x44, 0x5A}, utf16le({0xE9, '.', 't', 'x', 't'}),
       ""},
      {"directory entry", "D\\_", "", "d/\xC3\xA9", {0x46, 0x45, 0x5A}, "", utf16le({'d', 0xFFFF, 0xE9, 0xFFFF})},
      {"not UTF-8", "", "_.BIN", "\xFF\xFE.bin", {0x46, 0x5A}, "", ""},
      {"not UTF-8 in the folder only", "_", "A.TXT", "\xE9t\xE9/A.TXT", {0x46, 0x5A}, "", ""},
      {"encoded surrogate", "", "_", "\xED\xA0\x80", {0x46, 0x5A}, "", ""},
      {"overlong slash", "", "_", "a\xC0\xAF" "b", {0x46, 0x5A}, "", ""},
      {"past U+10FFFF", "", "_", "\xF4\x90\x80\x80", {0x46, 0x5A}, "", ""},
      {"cut short", "", "_", "ab\xE6\x97", {0x46, 0x5A}, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    NewMemberHeader m;
    // An empty name marks a directory entry; the encoder then treats the entire host path as
    // folder and writes no 0x44.
    m.method = r.name.empty() ? "-lhd-" : "-lh5-";
    m.dir = r.dir;
    m.name = r.name;
    m.host_path = r.host_path;
    std::string bytes = encode_level2_header(m);
    ASSERT_FALSE(bytes.empty());
    std::vector<Ext> chain = ext_chain(bytes);
    // CRC, name and attribute are written for any member, even when the name is empty; the folder
    // extension appears only with a folder.
    ASSERT_GE(chain.size(), 3u);
    std::vector<uint8_t> extra;
    for (const Ext& e : chain) {
      if (e.type != 0x00 && e.type != 0x01 && e.type != 0x02 && e.type != 0x40) extra.push_back(e.type);
    }
    // Comparing vectors checks the order too, so a code page that moved behind the UTF-16 names
    // would fail here.
    EXPECT_EQ(extra, r.types);
    for (const Ext& e : chain) {
      switch (e.type) {
        case 0x46: EXPECT_EQ(e.data, cp932); break;
        case 0x44: EXPECT_EQ(e.data, r.name16); break;
        case 0x45: EXPECT_EQ(e.data, r.dir16); break;
        case 0x5A: EXPECT_EQ(e.data, std::string(kExtHostPathMagic) + r.host_path); break;
        default: break;
      }
    }
    // The stand-in is still what every reader finds in the usual fields.
    MemberHeader h;
    ASSERT_EQ(parse(bytes, &h), HeaderStatus::kOk);
    EXPECT_EQ(h.path, r.name.empty() ? r.dir + "\\" : (r.dir.empty() ? r.name : r.dir + "\\" + r.name));
  }
}

TEST(LzhHeaderWriteTest, UnixModeIsTypeAndPermissionBits) {
  for (uint32_t mode : {0100644u, 0100755u, 040700u, 0104755u}) {
    SCOPED_TRACE(mode);
    NewMemberHeader m;
    m.name = "A";
    m.has_unix_mode = true;
    m.unix_mode = mode;
    std::string bytes = encode_level2_header(m);
    int found = 0;
    for (const Ext& e : ext_chain(bytes)) {
      if (e.type != 0x50) continue;
      ++found;
      ASSERT_EQ(e.data.size(), 2u);
      EXPECT_EQ(get_u16(reinterpret_cast<const uint8_t*>(e.data.data())), mode);
    }
    // Counting guards against the loop passing because no 0x50 extension was there to compare.
    EXPECT_EQ(found, 1);
    MemberHeader h;
    ASSERT_EQ(parse(bytes, &h), HeaderStatus::kOk);
  }
  NewMemberHeader none;
  none.name = "A";
  for (const Ext& e : ext_chain(encode_level2_header(none))) EXPECT_NE(e.type, 0x50);
}

TEST(LzhHeaderWriteTest, LengthNeverAMultipleOf256WithTheNewExtensions) {
  int lengthened = 0;
  for (size_t n = 1; n < 700; ++n) {
    for (bool mode : {false, true}) {
      NewMemberHeader m;
      // Name, folder and host path vary at different rates, and the mode adds another 5 bytes, so
      // the totals reach multiples of 256 through many combinations.
      m.name = std::string(n % 200 + 1, 'N');
      m.dir = n > 200 ? std::string(n - 200, 'D') : "";
      m.host_path = std::string(n % 37, 'h') + "\xC3\xA9";
      m.has_unix_mode = mode;
      m.unix_mode = 0100644;
      std::string bytes = encode_level2_header(m);
      ASSERT_FALSE(bytes.empty());
      ASSERT_EQ(get_u16(reinterpret_cast<const uint8_t*>(bytes.data())), bytes.size());
      ASSERT_NE(bytes.size() % 256, 0u) << n;
      // The CRC extension comes first and normally holds 2 bytes; a third one shows that the
      // encoder had to lengthen this header.
      if (ext_chain(bytes)[0].data.size() > 2) ++lengthened;
      MemberHeader h;
      ASSERT_EQ(parse(bytes, &h), HeaderStatus::kOk) << n;
    }
  }
  EXPECT_GT(lengthened, 0);  // the rule was really exercised
}

TEST(LzhHeaderWriteTest, ExactNameTooLongForAHeaderFailsCleanly) {
  NewMemberHeader m;
  m.name = "_.TXT";
  // The loop below adds 201 bytes at a time and stops after 150 rounds at 30150. The folder part
  // alone then takes 60300 bytes as UTF-16.
  std::string part(200, 'x');
  while (m.host_path.size() < 30000) m.host_path += part + "/";
  m.host_path += "\xC3\xA9.txt";
  // UTF-16 doubles it and the raw copy adds it again: past the 16-bit length.
  EXPECT_EQ(encode_level2_header(m), "");
  // A leading FF byte makes the path invalid UTF-8, so both UTF-16 extensions are left out.
  m.host_path = "\xFF" + m.host_path.substr(0, 20000);  // raw copy only: fits
  EXPECT_FALSE(encode_level2_header(m).empty());
}

using lzh_test::ext;
using lzh_test::utf16;

// Builds headers the encoder would not produce, such as broken UTF-16 or a length that is a
// multiple of 256.
std::string level2_with(const std::vector<std::string>& exts, size_t total = 0) {
  lzh_test::Level2 m;
  m.exts = exts;
  m.total = total;
  return lzh_test::level2(m);
}

const std::string& kCp932Page = lzh_test::cp932_page();

TEST(LzhHeaderTest, ExactHostNames) {
  struct Row {
    const char* label;
    std::vector<std::string> exts;
    // path comes from the code page 932 fields in all rows, whatever the other extensions say.
    // host_path is empty when no usable exact form exists; if just one half has UTF-16, the other
    // is converted from its code page 932 field.
    std::string path, host_path;
  } rows[] = {
      {"UTF-16 name and folder beside a stand-in",
       {ext(0x01, "______.txt"), ext(0x46, kCp932Page), ext(0x44, utf16(u"日本.txt")),
        ext(0x45, utf16(u"資料\xFFFF下\xFFFF"))},
       "______.txt", "資料/下/日本.txt"},
      {"raw bytes win over UTF-16",
       {ext(0x01, "x"), ext(0x44, utf16(u"x")), ext(0x5A, std::string("ZB1") + "raw\xff\xfe/n\x80")},
       "x", "raw\xff\xfe/n\x80"},
      {"raw bytes with another magic are ignored",
       {ext(0x01, "x"), ext(0x5A, "ZB9odd"), ext(0x44, utf16(u"a.txt"))}, "x", "a.txt"},
      {"a surrogate pair", {ext(0x01, "_.txt"), ext(0x44, utf16(u"\U0001F600.txt"))}, "_.txt",
       "\xf0\x9f\x98\x80.txt"},
      {"UTF-16 name under a code page 932 folder",
       {ext(0x01, "n.txt"), ext(0x02, "\x8e\x91\x97\xbf\xff"), ext(0x44, utf16(u"ü.txt"))}, "\x8e\x91\x97\xbf\\n.txt",
       "資料/ü.txt"},
      {"UTF-16 folder over a code page 932 name",
       {ext(0x01, "\x93\xfa.txt"), ext(0x45, utf16(u"d\xFFFF"))}, "\x93\xfa.txt", "d/日.txt"},
      {"climbing names are read as they are (extraction refuses them)",
       {ext(0x01, "x"), ext(0x44, utf16(u"..\\..\\x"))}, "x", "../../x"},
      // Broken UTF-16 is not used: the stand-in is.
      {"a lone high surrogate", {ext(0x01, "a"), ext(0x44, utf16(u"\xD800x"))}, "a", ""},
      {"a lone high surrogate at the end", {ext(0x01, "a"), ext(0x44, utf16(u"x\xD800"))}, "a", ""},
      {"a lone low surrogate", {ext(0x01, "a"), ext(0x44, utf16(u"\xDC00"))}, "a", ""},
      {"an odd length", {ext(0x01, "a"), ext(0x44, "abc")}, "a", ""},
      {"a NUL", {ext(0x01, "a"), ext(0x44, utf16(std::u16string(u"a\0b", 3)))}, "a", ""},
      {"a broken folder", {ext(0x01, "a"), ext(0x44, utf16(u"a")), ext(0x45, utf16(u"\xDFFF"))}, "a", ""},
      {"no extension", {ext(0x01, "PLAIN.TXT")}, "PLAIN.TXT", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    MemberHeader h;
    ASSERT_EQ(parse(level2_with(r.exts), &h), HeaderStatus::kOk);
    EXPECT_EQ(h.path, r.path);
    EXPECT_EQ(h.host_path, r.host_path);
  }
}

TEST(LzhHeaderTest, UnixModeExtension) {
  MemberHeader h;
  ASSERT_EQ(parse(level2_with({ext(0x01, "m"), ext(0x50, std::string("\xed\x81", 2))}), &h), HeaderStatus::kOk);
  EXPECT_TRUE(h.has_unix_mode);
  // ED 81 read low byte first is 0x81ED, which is 0100755 in octal.
  EXPECT_EQ(h.unix_mode, 0100755u);
  ASSERT_EQ(parse(level2_with({ext(0x01, "m")}), &h), HeaderStatus::kOk);
  // h still holds the mode from the parse above, so this also checks that the reader resets the
  // flag.
  EXPECT_FALSE(h.has_unix_mode);
  // A link by its mode is a link whatever its method says.
  ASSERT_EQ(parse(level2_with({ext(0x01, "l"), ext(0x50, std::string("\xff\xa1", 2))}), &h), HeaderStatus::kOk);
  // FF A1 is 0xA1FF, or 0120777: the link type with all permissions.
  EXPECT_TRUE(is_symlink_member(h));
}

TEST(LzhHeaderTest, ZeroFirstByte) {
  MemberHeader h;
  // Level-2 lengths with a zero low byte start a header, not the end.
  for (size_t total : {256u, 512u}) {
    SCOPED_TRACE(total);
    std::string b = level2_with({ext(0x01, "LONG.TXT")}, total);
    ASSERT_EQ(b.size(), total);
    // 256 is stored as 00 01 and 512 as 00 02, so the reader has to look beyond the first byte to
    // tell these from an end mark.
    ASSERT_EQ(b[0], '\0');
    ASSERT_EQ(parse(b, &h), HeaderStatus::kOk);
    EXPECT_EQ(h.path, "LONG.TXT");
    EXPECT_EQ(h.header_size, total);
  }
  // A zero byte followed by anything else is the end mark.
  EXPECT_EQ(parse(std::string("\0padding bytes of no header at all", 34), &h), HeaderStatus::kEnd);
  EXPECT_EQ(parse(std::string(100, '\0'), &h), HeaderStatus::kEnd);
  // A level-0 or level-1 header whose length byte was zeroed is damage.
  std::string z = level0("A.TXT", "");
  z[0] = 0;
  std::string why;
  // Read without parse() because the reason text is checked too.
  MemoryInput in(z);
  EXPECT_EQ(read_member_header(in, &h, &why), HeaderStatus::kBad);
  EXPECT_FALSE(why.empty());
}

TEST(LzhHeaderTest, Level0WithoutDataCrc) {
  // Some old writers ended the header after the name: length 20 + n.
  std::string b = level0("OLD\\NOCRC.TXT", "");
  b.resize(b.size() - 2);
  // Both the length and the checksum covered the two removed bytes, so both are redone. The
  // 13-byte name gives 35 bytes in all and a length of 33, which is 20 + 13.
  b[0] = static_cast<char>(b.size() - 2);
  unsigned sum = 0;
  for (size_t i = 2; i < b.size(); ++i) sum += static_cast<unsigned char>(b[i]);
  b[1] = static_cast<char>(sum & 0xFF);
  MemberHeader h;
  ASSERT_EQ(parse(b, &h), HeaderStatus::kOk);
  EXPECT_EQ(h.path, "OLD\\NOCRC.TXT");
  EXPECT_FALSE(h.has_crc);
  EXPECT_EQ(h.header_size, b.size());
  ASSERT_EQ(parse(level0("WITH.TXT", ""), &h), HeaderStatus::kOk);
  EXPECT_TRUE(h.has_crc);
  // One byte short of either form is damage.
  std::string c = level0("ODD.TXT", "");
  c.resize(c.size() - 1);
  // With a 7-byte name the valid lengths are 27 and 29; this one is 28. The checksum is made
  // correct again so that the length alone causes the refusal.
  c[0] = static_cast<char>(c.size() - 2);
  sum = 0;
  for (size_t i = 2; i < c.size(); ++i) sum += static_cast<unsigned char>(c[i]);
  c[1] = static_cast<char>(sum & 0xFF);
  EXPECT_EQ(parse(c, &h), HeaderStatus::kBad);
}

TEST(LzhHeaderTest, LinkMembersByModeOrByABarThatIsNoSecondByte) {
  struct Row {
    const char* label;
    std::string path;
    uint8_t os_id;
    uint32_t mode;  // 0: no mode extension
    bool link;
    // Index of the bar that separates name from target, or npos. It is found without regard to the
    // mode: the folder row still reports 1 though it is no link. In the row named both, the 7C at
    // index 1 belongs to a two-byte character, so the answer is 2.
    size_t bar;
  };
  const std::string po = "\x83\x7C";  // cp932 for a katakana whose second byte is '|'
  const Row rows[] = {
      {"bar", "lnk|target", 'M', 0, true, 3},
      {"second byte", "dir " + po + "X", 'M', 0, false, std::string::npos},
      {"both", po + "|t", 'M', 0, true, 2},
      {"unix raw bytes", "a\x83|t", 'U', 0, true, 2},
      {"folder by mode", "a|b", 'M', 040755, false, 1},
      {"link by mode", "plain", 'M', 0120777, true, std::string::npos},
      {"mode without type", "a|b", 'M', 0755, true, 1},
  };
  for (const Row& r : rows) {
    MemberHeader h;
    h.method = "-lhd-";
    h.path = r.path;
    h.os_id = r.os_id;
    // A mode that has permissions but no type bits, such as 0755, settles nothing, and the bar
    // decides.
    h.has_unix_mode = r.mode != 0;
    h.unix_mode = r.mode;
    EXPECT_EQ(is_symlink_member(h), r.link) << r.label;
    EXPECT_EQ(link_target_bar(h), r.bar) << r.label;
  }
}

}  // namespace

TEST(LzhHeaderTest, LinkTargetsComeBackByteForByte) {
  struct Row {
    std::string name, host_path, target;
  } rows[] = {
      {"L", "", "f"},
      {"L", "", "../up/there"},
      {"L", "", "/abs/path"},
      {"L", "", "\xe6\x97\xa5\xe6\x9c\xac/x"},   // 日本/x: converts to code page 932
      {"L", "", "back\\slash"},                   // would read as a separator
      {"L", "", "raw\xff\xfe"},                   // no UTF-8 at all
      {"L{7C}B", "sub/L|B", "t"},                 // a name with its own exact host path
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.target);
    NewMemberHeader m;
    m.method = "-lhd-";
    m.dir = "SUB";
    m.name = r.name;
    m.host_path = r.host_path;
    m.has_unix_mode = true;
    m.unix_mode = 0120777;
    // The encoder appends a bar and the target to the name. Targets that code page 932 cannot
    // return unchanged, here the backslash and the raw bytes, make it add the host path extension,
    // which holds the target after a NUL.
    m.link_target = r.target;
    std::string bytes = encode_level2_header(m);
    ASSERT_FALSE(bytes.empty());
    MemberHeader h;
    ASSERT_EQ(parse(bytes + std::string(1, '\0'), &h), HeaderStatus::kOk);
    ASSERT_TRUE(is_symlink_member(h));
    MemberHeader entry;
    std::string target;
    // Undoes the joining: entry gets the link's own path and target the exact bytes, from the raw
    // extension where there is one.
    ASSERT_TRUE(split_link_member(h, &entry, &target));
    EXPECT_EQ(target, r.target);
    EXPECT_EQ(entry.path, "SUB\\" + r.name);
    if (!r.host_path.empty()) {
      // The link's own name contains a bar, so a split at the first bar would give the wrong
      // result; the NUL in the raw extension marks the true boundary.
      EXPECT_EQ(entry.host_path, "sub/L|B");
    }
  }
}
