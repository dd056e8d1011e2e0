/*
 * Turns the arguments into one command text and that text into a ListerOptions. build_command_text
 * comes first and puts the lines of each "@FILE" argument in its place; read_lister_options then
 * works on the result. The parser keeps its state between calls and hands values out one by one,
 * so the text is parsed twice: once to count the values of the list options, once to read them.
 * Every successful parse has to be followed by a cli_release. Failures are reported where they are
 * found, and callers only see false.
 */
#include "lister/kolp_command_line.h"

#include <cstring>
#include <memory>

#include "cli/parser.h"
#include "cli/status.h"
#include "common/sjis.h"
#include "platform/console.h"
#include "platform/files/files.h"
#include "search/search_options.h"

namespace {

// Stands in front of the parser's status messages, which the tests look for as "%KOLP-".
constexpr const char* kFacility = "KOLP";

// The names are the strings that cli_present and cli_get_value are asked for below, so a renamed
// row needs its callers changed too. INP1 holds the starts. NAME and TODAY are the values of an
// option given bare. The row with a null name ends the table and stays last.
CommandDef LISTER_TABLE[] = {
    {"INP1", 0, 1, 1, 1, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"BAT", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    // Given as /NOHEAD and /NOTRAIL: a name that begins with NO cannot be
    // defined, so these are the NO forms.
    {"HEAD", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"TRAIL", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"OUT", 0, 0, 1, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"RECURSE", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"SORT", 1, 1, 1, 0, "NAME", 0, 0, nullptr, nullptr, nullptr},
    {"SINCE", 0, 0, 1, 0, "TODAY", 0, 0, nullptr, nullptr, nullptr},
    {"BEFORE", 0, 0, 1, 0, "TODAY", 0, 0, nullptr, nullptr, nullptr},
    {"EXCLUDE", 0, 1, 1, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"ARCHIVE", 0, 0, 1, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"HELP", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {"?", 1, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr},
};

// Both statuses come with a valid value and announce another one; the last value of a list comes
// with STS_NORMAL.
bool more_follow(StatusCode s) { return s == STS_COMMA || s == STS_CONCAT; }

// The blank keeps neighbouring pieces apart and counts towards the length limit: /BAT and /NOHEAD
// take 5 + 8 = 13 characters.
void append_piece(std::string* text, const std::string& piece) {
  *text += piece;
  *text += ' ';
}

// The lines go in as plain text: a line that itself begins with '@' is not opened as a further
// response file.
bool append_file_lines(Host& host, const char* name, std::string* text) {
  std::unique_ptr<InputFile> in = InputFile::open(host, name);
  if (!in) {
    report_error("OPEN", "cannot read the response file", name);
    return false;
  }
  std::string line, piece;
  bool more = true;
  // A last line without a line end leaves the inner loop with more false, yet is still appended
  // before this loop stops.
  while (more) {
    line.clear();
    // A line comes in pieces of at most this size; a longer one is refused
    // below with the whole text.
    while ((more = in->read_line(&piece, kCliTextMax + 2))) {
      line += piece;
      if (!line.empty() && line.back() == '\n') break;
      // Reached only while no line end has been seen, so a huge line is not gathered in memory. A
      // terminated line that is too long passes here and is caught by the length check in
      // build_command_text.
      if (line.size() > kCliTextMax) {
        report_error("TOOLONG", "a line of the response file is longer than the command may be", name);
        return false;
      }
    }
    while (!line.empty() && is_white(line.back())) line.pop_back();
    size_t start = 0;
    while (start < line.size() && is_white(line[start])) ++start;
    if (start < line.size()) append_piece(text, line.substr(start));
  }
  // read_line also returns false on a read error, so without this test a file cut short would pass
  // for a complete one.
  if (in->error()) {
    report_error("READ", "cannot read the response file", name);
    return false;
  }
  return true;
}

// Values of a list option, counted on their own parse so that a limit can
// be told instead of values being left out.
bool count_values(const char* name, int* count) {
  *count = 0;
  // An option that was not typed counts as 0 values, even if the table has a default for it.
  if (cli_present(name) != STS_PRESENT) return true;
  char value[kOptionValueSize];
  StatusCode got;
  do {
    got = cli_get_value(name, value, sizeof value);
    // STS_DEFAULTED is accepted so that a bare /SORT, which takes NAME from the table, counts as
    // one key.
    if (got != STS_NORMAL && got != STS_DEFAULTED && !more_follow(got)) {
      report_status_naming(got, kFacility, name);
      return false;
    }
    // The last value is counted too: (NAME,EXT,TIME) answers more, more, normal and gives 3.
    ++*count;
  } while (more_follow(got));
  return true;
}

// Uses up the values of the current parse and releases it whatever the outcome, so the caller must
// parse again before reading options. A count equal to the limit passes.
bool check_limits() {
  int sorts = 0, excludes = 0;
  bool ok = count_values("SORT", &sorts) && count_values("EXCLUDE", &excludes);
  cli_release();
  if (!ok) return false;
  if (sorts > kMaxSortKeys) {
    report_error("TOOMANY", "at most " + std::to_string(kMaxSortKeys) + " sort keys");
    return false;
  }
  if (excludes > kMaxExclusions) {
    report_error("TOOMANY", "at most " + std::to_string(kMaxExclusions) + " exclusions");
    return false;
  }
  return true;
}

// False for the NO form as well, so /NORECURSE equals leaving the option out.
bool given(const char* name) { return cli_present(name) == STS_PRESENT; }

// An option that was not given leaves the vector as it is and is no failure. Each value is copied
// out of the buffer before the next call overwrites it.
bool read_values(const char* name, std::vector<std::string>* out) {
  if (cli_present(name) != STS_PRESENT) return true;
  char value[kOptionValueSize];
  StatusCode got;
  do {
    got = cli_get_value(name, value, sizeof value);
    if (got != STS_NORMAL && !more_follow(got)) {
      report_status_naming(got, kFacility, name);
      return false;
    }
    out->push_back(value);
  } while (more_follow(got));
  return true;
}

// On success the caller owes a cli_release; on failure the parser is already released and the
// usage text has gone to standard error.
bool parse(const std::string& text) {
  StatusCode s = cli_parse(LISTER_TABLE, text.c_str());
  if (s == STS_NORMAL) return true;
  cli_release();
  report_status_naming(s, kFacility, cli_refused_text());
  print_usage(false);
  return false;
}

}  // namespace

bool build_command_text(Host& host, int argc, char** argv, std::string* text) {
  text->clear();
  for (int i = 1; i < argc; ++i) {
    // Only the first character decides, and the file's lines take the argument's place, so the
    // order typed is kept.
    if (argv[i][0] == '@') {
      if (!append_file_lines(host, argv[i] + 1, text)) return false;
    } else {
      append_piece(text, argv[i]);
    }
  }
  if (text->size() > kCliTextMax) {
    report_error("TOOLONG", "the command is longer than " + std::to_string(kCliTextMax) + " characters");
    return false;
  }
  return true;
}

bool read_lister_options(Host& host, const std::string& text, ListerOptions* out) {
  *out = ListerOptions();
  // The second parse starts the values afresh after check_limits has consumed them. Returning here
  // needs no release, as both helpers have done it.
  if (!parse(text) || !check_limits() || !parse(text)) return false;

  bool ok = true;
  // Help does not skip the checks below: with a bad date beside it the call still fails.
  out->help = given("HELP") || given("?");
  out->format.bare = given("BAT");
  // Header and trailer are on unless negated, and /BAT does not touch them.
  out->format.head = cli_present("HEAD") != STS_NEGATED;
  out->format.trail = cli_present("TRAIL") != STS_NEGATED;
  out->recurse = given("RECURSE");
  // Also true for /NOSORT, which is why sort_on is asked as well before sorting is switched on.
  bool sort_given = cli_present("SORT") != STS_DEFAULTED;

  SearchOptions search;
  if (!parse_search_options(host, &search, kFacility)) ok = false;
  if (ok) {
    out->sort = make_sort_order(sort_given && search.sort_on == 1, search.sort_keys, search.sort_key_count);
    out->dates = make_date_window(search.since_on == 1, search.since_date, search.before_on == 1,
                                  search.before_date);
    // The text is kept as typed; kolp_run resolves it later and can name it in a message.
    for (int i = 0; i < search.exclusion_count; ++i) out->exclusions.push_back(search.exclusions[i].raw);
  }

  if (ok && given("OUT")) {
    char value[kOptionValueSize];
    if (cli_get_value("OUT", value, sizeof value) != STS_NORMAL) {
      report_error("NOVALUE", "/OUT needs the name of the list file");
      ok = false;
    } else {
      out->out_path = value;
    }
  }
  if (ok && given("ARCHIVE")) {
    char value[kOptionValueSize];
    if (cli_get_value("ARCHIVE", value, sizeof value) != STS_NORMAL) {
      report_error("NOVALUE", "/ARCHIVE needs the name of the archive file");
      ok = false;
    } else {
      // Kept apart from the name because load_state turns to the environment variable only when
      // the option was not given.
      out->archive_given = true;
      out->archive = value;
    }
  }
  if (ok) ok = read_values("INP1", &out->starts);
  // All values have to be read by now. This release serves the failed paths above as well.
  cli_release();
  for (const std::string& s : out->starts) {
    // Exactly 80 characters pass, 81 are refused, and only the first such start is reported. The
    // message spells the number out, so it must change together with kMaxStartValue.
    if (ok && s.size() > kMaxStartValue) {
      report_error("TOOLONG", "a start is longer than 80 characters", s);
      ok = false;
    }
  }
  return ok;
}

// Standard output serves a request for help, standard error a refused command line. The tests
// search this text for "/EXCLUDE" and "symbolic link".
void print_usage(bool to_stdout) {
  static const char* const kLines[] = {
      "KOLP.EXE - directory lister",
      "usage: KOLP.EXE [@RESPONSE] [options] [START...]",
      "  START      where to look, a DOS path: drive (C:), logical name (TMP:),",
      "             wildcards * ? [set] (*.* matches every name),",
      "             C:\\WORK\\...\\      C:\\WORK and every directory below it,",
      "             C:\\WORK\\...\\SUB\\*.TXT  *.TXT in every SUB at any depth below C:\\WORK,",
      "             C:\\USERS\\*\\DOCS  DOCS one level of any name below C:\\USERS.",
      "             Without START: the current directory.",
      "  @RESPONSE  a file whose lines hold options",
      "  /BAT /NOHEAD /NOTRAIL  bare list (paths only), no header, no trailer",
      "  /OUT=FILE  write the list to FILE instead of standard output",
      "  /RECURSE   list every directory below a listed one too",
      "  /SORT=KEY or /SORT=(K1,K2,...)  within each directory: NAME EXT TIME SIZE,",
      "             DIR (directories first) and the reversed RNAME REXT RTIME RSIZE RDIR;",
      "             without /SORT in the order the directory holds them",
      "  /SINCE[=DATE]  modified on or after DATE (bare: today)",
      "  /BEFORE=DATE   modified on or before DATE",
      "             DATE: YY-MM-DD (an empty field keeps today's), TODAY, YESTERDAY, TOMORROW",
      "             (dates choose files; directories are listed whatever their dates)",
      "  /EXCLUDE=PATH or (P1,P2,...)  leave out: a name or pattern in every directory,",
      "             a path in that directory; an excluded directory is not entered",
      "  /ARCHIVE=FILE  the archive (its file name, extension included) that the list",
      "             updates: a file outside the /SINCE window is listed too when FILE",
      "             holds no member of its name, or one whose size, time, permission",
      "             bits or link target differ (/BEFORE, /EXCLUDE and the start still",
      "             apply); no such file: the dates alone decide. Without /ARCHIVE the",
      "             variable ZARBEL_STATE_ARCHIVE names it (zarbel sets it when it",
      "             updates an archive with directory names stored).",
      "Files, directories, FIFOs and symbolic links are listed. A link (to a file,",
      "a directory or nothing) is an entry of its own, never followed or entered;",
      "a start directory that is a link is followed. A socket is named in a",
      "warning and passed over; a device file is named and left out.",
      "Names that code page 932 cannot write are listed in a stand-in form:",
      "{XX} a byte, {UXXXX} a character by its code point, ~N keeps names apart.",
      "Exit code: 0 files listed, 2 no file matched (the list is still written),",
      "3 partial: entries the list cannot carry (a path longer than 255 characters,",
      "an unreadable directory, a device file) were left out, each named on",
      "standard error (a listing with a trailer ends with the line",
      "\"# left out: N\"; a bare list holds entries only); 1 error that stops the",
      "listing.",
  };
  std::string text;
  for (const char* l : kLines) {
    text += l;
    text += '\n';
  }
  if (to_stdout) {
    out_write(text);
    console_flush(ConsoleStream::kOut);
  } else {
    err_write(text);
  }
}
