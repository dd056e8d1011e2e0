/*
 * Turns one command line into one archiver command and hands back that command's exit code. The
 * console is set up first because the help and version answers already print; they return before
 * the drive map is made or any switch is parsed. The parsed switches then carry everything the
 * chosen command needs besides the host.
 */
#include "archiver/lha_run.h"

#include <string>
#include <vector>

#include "archiver/commands.h"
#include "lzh/member_name.h"
#include "archiver/messages.h"
#include "archiver/switches.h"
#include "cli/standard_options.h"
#include "common/typed_args.h"
#include "platform/console.h"
#include "platform/dosview/drives.h"

namespace {

// The usage --help and -h print on standard output.
constexpr const char* kHelpText =
    "Usage: LHA COMMAND [-SWITCHES] ARCHIVE [NAMES...]\n"
    "  LHA a [-xrzno5] ARCHIVE [@RESPONSE] [FILE...]  add files (a response file names one per line)\n"
    "  LHA l ARCHIVE [NAME...]                        list the members\n"
    "  LHA t ARCHIVE [NAME...]                        test the members' CRCs\n"
    "  LHA x ARCHIVE [DIR\\] [NAME...]                 extract with the stored paths\n"
    "  LHA e ARCHIVE [DIR\\] [NAME...]                 extract without paths\n"
    "Switches (a digit 0 turns one off):\n"
    "  -x   store and restore directory names      -r2  add directories recursively\n"
    "  -z   store without compressing              -n   no progress line\n"
    "  -o5, -o6, -o7  the method: -lh5- (default), -lh6-, -lh7-\n"
    "ARCHIVE without an extension gets .LZH. Names are DOS paths; quote them in the\n"
    "shell ('C:\\HOME\\ME\\A.TXT').\n"
    "Exit code: 0 done, 1 some files or members failed (each named), 2 the command failed.\n"
    "LHA --version: the version.\n";

void print_lha_help() { out_write(kHelpText); }

}  // namespace

int lha_run(Host& host, int argc, char** argv) {
  console_init(host);
  if (answer_standard_option(argc, argv, "LHA.EXE", print_lha_help)) return 0;
  drives_init(host);
  TypedArgs typed(argc, argv);
  // The program name is left out, so there must be at least one argument; the words are copied
  // into strings of their own.
  std::vector<std::string> args(typed.argv() + 1, typed.argv() + typed.argc());
  LhaSwitches o;
  std::string why;
  if (!parse_command_line(args, &o, &why)) {
    report(Msg::kBadCommandLine, {}, why);
    report(Msg::kUsage);
    return kExitFailed;
  }
  // Both forms of extraction share one function, which tells them apart by o.command. Leaving out
  // a default lets the compiler warn when a new command is not handled here.
  switch (o.command) {
    case Command::kAdd: return command_add(host, o);
    case Command::kList: return command_list(host, o);
    case Command::kVerify: return command_verify(host, o);
    case Command::kExtract:
    case Command::kExtractFlat: return command_extract(host, o);
  }
  return kExitFailed;
}
