// The status catalogue and the one operation that prints a status as a
// message line ("%ZARBEL-E-SYNTAX, ..."), with both message tables.
#pragma once

#include <cstdint>
#include <string>

using StatusCode = uint16_t;

enum : StatusCode {
  STS_NORMAL = 0x1001,
  STS_PRESENT = 0x1002,
  STS_ABSENT = 0x1003,
  STS_COMMA = 0x1004,
  STS_DEFAULTED = 0x1005,
  STS_SYNTAX = 0x1006,
  STS_OVER = 0x1007,
  STS_INVDRIVE = 0x1008,
  STS_FNF = 0x1009,
  STS_CONCAT = 0x100A,
  STS_NEGATED = 0x100B,
  STS_AMBOPT = 0x100C,
  STS_INVOPT = 0x100D,
  STS_INVTIME = 0x100E,
  STS_NONEGAOPT = 0x100F,
  STS_NONEGVALUE = 0x1010,
  STS_INVVALUE = 0x1011,
  STS_NONEVALUE = 0x1012,
  STS_NOPARAM = 0x1013,
  STS_NOTDELETED = 0x1014,
  STS_DELETED = 0x1015,
  STS_INVFILE = 0x1016,
  STS_NOTENV = 0x1017,
  STS_NOTWILD = 0x1018,
  STS_NOTOPEND = 0x1019,
  STS_DIRDELETED = 0x101A,
  STS_INVDIRECTORY = 0x101B,
  STS_IGNORE = 0x101C,
  STS_ASSUMED = 0x101D,
  STS_NOT_COPY = 0x101E,
  STS_NOT_CRE_DIRECTORY = 0x101F,
};

// Prints one message line for `code` on stderr and flushes it. `facility`
// null: no "%FAC-S-" prefix. has_args 0: placeholders print literally.
// Where the user reads English (messages_in_english) the entry's English
// form is printed instead, the same prefix and ident before it; has_args 0
// then means no value is known, and the parts naming one are left out.
void report_status(StatusCode code, const char* facility, int has_args,
                   const char* arg1 = nullptr, const char* arg2 = nullptr);

// As report_status with has_args 0, byte for byte, in the system's own
// texts; an English line also names `value` (the option, path or name that
// was refused; null or empty: not known).
void report_status_naming(StatusCode code, const char* facility, const char* value);

// The whole line report_status prints for `code` (cp932 bytes): the entry's
// line, or "%FAC-F-NOMESSAGE, No Message : Sts : N" for a status without one.
std::string status_line(StatusCode code, const char* facility, int has_args,
                        const char* arg1 = nullptr, const char* arg2 = nullptr);

// The line for a status with a message entry: prefix (none when `facility` is
// null), then `stored_text` (cp932 bytes), filled when has_args is nonzero.
// Built to any length; a long argument is never cut.
std::string format_status_line(const char* facility, const char* severity, const char* stored_text,
                               int has_args, const char* arg1 = nullptr, const char* arg2 = nullptr);
