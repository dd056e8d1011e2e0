/*
 * Turns a status code into one message line and prints it on stderr. report_status has status_line
 * build the text, which looks the code up and takes the English form, the system's own text or a
 * fallback for a code without an entry. The prefix for both kinds of entry comes from
 * format_status_line.
 */
#include "cli/status.h"

#include <string>

#include "cli/message_format.h"
#include "cli/status_table.h"
#include "common/cp932.h"
#include "platform/console.h"

std::string format_status_line(const char* facility, const char* severity, const char* stored_text,
                               int has_args, const char* arg1, const char* arg2) {
  std::string line;
  if (facility != nullptr) {
    line += '%';
    line += facility;
    line += '-';
    if (severity != nullptr) line += severity;
    line += '-';
  }
  if (stored_text == nullptr) return line;
  if (has_args == 0) {
    line += stored_text;
  } else {
    line += fill_placeholders(stored_text, arg1, arg2);
  }
  return line;
}

std::string status_line(StatusCode code, const char* facility, int has_args, const char* arg1,
                        const char* arg2) {
  const MessageEntry* entry = find_message(code);
  if (entry != nullptr && messages_in_english()) {
    // The empty text makes this return the prefix alone, such as "%ZARBEL-E-"; the English form is
    // filled separately because its optional parts follow other rules.
    std::string line = format_status_line(facility, entry->severity, "", 0);
    return line + (has_args == 0 ? fill_english(entry->english, nullptr, nullptr)
                                 : fill_english(entry->english, arg1, arg2));
  }
  if (entry != nullptr) {
    return format_status_line(facility, entry->severity, cp932_text(entry->text).c_str(), has_args,
                              arg1, arg2);
  }
  // STS_NORMAL has no entry and ends in "Sts : 4097", its value 0x1001 in decimal. The table texts
  // bring their own newline, so this line adds one.
  std::string line;
  if (facility != nullptr) {
    line += '%';
    line += facility;
    line += "-F-";
  }
  line += "NOMESSAGE, No Message : Sts : ";
  line += std::to_string(code);
  line += '\n';
  return line;
}

void report_status(StatusCode code, const char* facility, int has_args, const char* arg1,
                   const char* arg2) {
  err_write(status_line(code, facility, has_args, arg1, arg2));
  console_flush(ConsoleStream::kErr);
}

void report_status_naming(StatusCode code, const char* facility, const char* value) {
  if (messages_in_english()) report_status(code, facility, 1, value);
  else report_status(code, facility, 0);
}
