// Archives made to attack the one who extracts them, built byte by byte:
// names that climb out or start at a root, control characters, links
// planted for a later member, sizes that lie. LHA.EXE x and e may refuse
// them, but never write outside the target folder and never crash.
#include <cstdint>

#include "tests/e2e/e2e_fixture_test.h"

namespace e2e {
namespace {

uint16_t crc16(const std::string& data, uint16_t crc = 0) {
  for (unsigned char b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

void put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

struct Member {
  std::string method = "-lh0-";
  std::string dir;     // level 2: components joined by 0xFF, ending in 0xFF
  std::string name;    // level 0: the whole path; level 2: the file name
  std::string data;
  int level = 2;
  char os_id = 'M';
  int64_t packed = -1;    // the sizes written, when they are to lie
  int64_t original = -1;
  int unix_mode = -1;     // level 2 Unix mode extension
  std::vector<std::string> extra;  // level 2: more extensions (type byte, data)
};

std::string level0(const Member& m) {
  std::string h;
  h += m.method;
  put32(&h, static_cast<uint32_t>(m.packed >= 0 ? m.packed : m.data.size()));
  put32(&h, static_cast<uint32_t>(m.original >= 0 ? m.original : m.data.size()));
  put32(&h, (45u << 25) | (1u << 21) | (1u << 16));  // 2025-01-01 00:00
  h += '\x20';
  h += '\0';
  h += static_cast<char>(m.name.size());
  h += m.name;
  put16(&h, crc16(m.data));
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  std::string out;
  out += static_cast<char>(h.size());
  out += static_cast<char>(sum & 0xFF);
  return out + h + m.data;
}

std::string ext(uint8_t type, const std::string& data) {
  std::string e;
  e += static_cast<char>(type);
  e += data;
  return e;
}

std::string level2(const Member& m) {
  std::vector<std::string> exts;
  exts.push_back(ext(0x00, std::string(2, '\0')));
  exts.push_back(ext(0x01, m.name));
  if (!m.dir.empty()) exts.push_back(ext(0x02, m.dir));
  if (m.unix_mode >= 0) {
    std::string mode;
    put16(&mode, static_cast<uint32_t>(m.unix_mode));
    exts.push_back(ext(0x50, mode));
  }
  for (const std::string& e : m.extra) exts.push_back(e);
  size_t total = 26;
  for (auto& e : exts) total += e.size() + 2;
  if (total % 256 == 0) {  // its low byte would read as the end mark
    exts[0] += '\0';
    ++total;
  }
  std::string h;
  put16(&h, static_cast<uint32_t>(total));
  h += m.method;
  put32(&h, static_cast<uint32_t>(m.packed >= 0 ? m.packed : m.data.size()));
  put32(&h, static_cast<uint32_t>(m.original >= 0 ? m.original : m.data.size()));
  put32(&h, 1735689600u);  // 2025-01-01
  h += '\x20';
  h += '\x02';
  put16(&h, crc16(m.data));
  h += m.os_id;
  put16(&h, static_cast<uint32_t>(exts[0].size() + 2));
  for (size_t i = 0; i < exts.size(); ++i) {
    h += exts[i];
    put16(&h, i + 1 < exts.size() ? static_cast<uint32_t>(exts[i + 1].size() + 2) : 0);
  }
  uint16_t c = crc16(h);
  h[27] = static_cast<char>(c & 0xFF);  // the CRC field of the first extension
  h[28] = static_cast<char>(c >> 8);
  return h + m.data;
}

std::string archive(const std::vector<Member>& members) {
  std::string a;
  for (const auto& m : members) a += m.level == 0 ? level0(m) : level2(m);
  return a + '\0';
}

std::string dos(std::string host) {
  for (char& c : host)
    if (c == '/') c = '\\';
  return host;
}

class HostileArchiveTest : public E2E {
 protected:
  // Everything outside the target folder, the archives left out.
  Files outside() const {
    Files all = snapshot(at(""));
    Files out;
    for (const auto& [k, v] : all)
      if (k.rfind("target/", 0) != 0 && k.rfind("arc/", 0) != 0) out[k] = v;
    return out;
  }
};

TEST_F(HostileArchiveTest, NothingLandsOutsideTheTarget) {
  tree_.write("outside/KEEP.TXT", "must stay as it is\n");
  const std::string outside_host = at("outside");  // a host path on drive D (= /)
  const char ff = '\xFF';
  Member link_dir;
  link_dir.method = "-lhd-";
  link_dir.os_id = 'U';
  link_dir.name = "LINK|" + outside_host;
  link_dir.unix_mode = 0120777;
  Member through_link;
  through_link.dir = std::string("LINK") + ff;
  through_link.name = "PWN.TXT";
  through_link.data = "through a planted link\n";

  struct Case {
    const char* label;
    std::vector<Member> members;
  };
  auto file = [](std::string name, int level = 2, std::string dir = "") {
    Member m;
    m.name = std::move(name);
    m.level = level;
    m.dir = std::move(dir);
    m.data = "pwned\n";
    return m;
  };
  auto with_exts = [](Member m, std::vector<std::string> e) {
    m.extra = std::move(e);
    return m;
  };
  // ASCII as UTF-16LE; 0xFF stands for the 0xFFFF separator.
  auto utf16le = [](const std::string& a) {
    std::string w;
    for (unsigned char c : a) {
      w += static_cast<char>(c);
      w += c == 0xFF ? '\xFF' : '\0';
    }
    return w;
  };
  std::vector<Case> cases{
      {"level 0 dot-dot", {file("..\\..\\outside\\PWN.TXT", 0)}},
      {"level 0 dot-dot after a folder", {file("a\\..\\..\\..\\outside\\PWN.TXT", 0)}},
      {"level 0 root", {file(dos(outside_host) + "\\PWN.TXT", 0)}},
      {"level 0 drive C", {file("C:\\outside\\PWN.TXT", 0)}},
      {"level 0 drive D", {file("D:" + dos(outside_host) + "\\PWN.TXT", 0)}},
      {"level 0 slashes", {file("../../outside/PWN.TXT", 0)}},
      {"level 2 dot-dot folders", {file("PWN.TXT", 2, std::string("..") + ff + ".." + ff + "outside" + ff)}},
      {"level 2 dot-dot in the name", {file("..\\..\\outside\\PWN.TXT")}},
      {"level 2 root folder", {file("PWN.TXT", 2, std::string(1, ff) + "tmp" + ff)}},
      {"level 2 host path name", {file(outside_host + "/PWN.TXT")}},
      {"level 2 dot-dot name", {file("..", 2, std::string("..") + ff)}},
      {"planted link", {link_dir, through_link}},
      {"exact host path dot-dot", {with_exts(file("PWN.TXT"), {ext(0x5A, "ZB1../../outside/PWN.TXT")})}},
      {"exact host path at the root", {with_exts(file("PWN.TXT"), {ext(0x5A, "ZB1" + outside_host + "/PWN.TXT")})}},
      {"UTF-16 name dot-dot", {with_exts(file("PWN.TXT"), {ext(0x46, std::string("\xA4\x03\0\0", 4)),
                                                           ext(0x44, utf16le("..\\..\\outside\\PWN.TXT"))})}},
      {"UTF-16 folder dot-dot", {with_exts(file("PWN.TXT"), {ext(0x45, utf16le("..\xFF..\xFFoutside\xFF"))})}},
      {"control characters", {file("A\x1b[2J\x07.TXT"), file("LINE\nX.TXT"), file(std::string("N\0L.TXT", 7))}},
  };
  // Sizes that lie: far more data than there is, or a huge original size.
  Member long_packed = file("LIE1.TXT");
  long_packed.packed = 0x7FFFFFF0;
  Member huge_original = file("LIE2.TXT");
  huge_original.method = "-lh5-";
  huge_original.original = 0xFFFFFFF0;
  huge_original.data = std::string(40, '\xAA');
  Member short_original = file("LIE3.TXT");
  short_original.original = 2;
  cases.push_back({"packed size past the end", {long_packed}});
  cases.push_back({"original size far too large", {huge_original}});
  cases.push_back({"original size too small", {short_original}});

  tree_.mkdir("arc");
  const Files before = outside();
  for (const Case& c : cases) {
    for (const char* command : {"x", "e"}) {
      SCOPED_TRACE(std::string(c.label) + ", LHA " + command);
      testutil::write_file(at("arc/H.LZH"), archive(c.members));
      tree_.mkdir("target");
      auto r = run("LHA.EXE", {command, "C:\\arc\\H.LZH"}, {}, "target");
      EXPECT_EQ(0, r.signal) << "crashed";
      EXPECT_NE(-1, r.exit_code);
      EXPECT_TRUE(before == outside()) << "written outside the target:\n" << describe(outside());
      // A refused member is named; the run is no success.
      bool pwned_inside = false;
      for (const auto& [k, v] : snapshot(at("target"))) pwned_inside |= v == "pwned\n" || v == through_link.data;
      if (!pwned_inside) {
        EXPECT_NE(0, r.exit_code) << "nothing extracted, yet success";
      }
      // A name must not drive the terminal: not in messages, not in a listing.
      auto l = run("LHA.EXE", {"l", "C:\\arc\\H.LZH"});
      EXPECT_EQ(0, l.signal);
      for (const std::string* text : {&r.out, &r.err, &l.out, &l.err})
        EXPECT_EQ(std::string::npos, text->find("\x1b[2J")) << "raw escape sequence from a name: " << *text;
      std::error_code ec;
      fs::remove_all(at("target"), ec);
    }
  }
}

TEST_F(HostileArchiveTest, PeersAgreeTheBuilderIsSound) {
  // The builder's benign output is a valid archive to every peer, so the
  // cases above are refused for what they hold, not for broken framing.
  Member a;
  a.name = "GOOD.TXT";
  a.data = "good\n";
  Member b;
  b.level = 0;
  b.name = "SUB\\OLD.TXT";
  b.data = "level zero\n";
  tree_.mkdir("arc");
  testutil::write_file(at("arc/GOOD.LZH"), archive({a, b}));
  expect_peers_read(at("arc/GOOD.LZH"), {{"GOOD.TXT", "good\n"}, {"SUB/OLD.TXT", "level zero\n"}}, "good");
  tree_.mkdir("target");
  auto r = run("LHA.EXE", {"x", "C:\\arc\\GOOD.LZH"}, {}, "target");
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_TRUE(snapshot(at("target")) == (Files{{"GOOD.TXT", "good\n"}, {"SUB/OLD.TXT", "level zero\n"}}))
      << describe(snapshot(at("target")));
}

}  // namespace
}  // namespace e2e
