// LHA.EXE: the LZH archiver the backup driver runs as "LHA a -x ARCHIVE @LIST".
#include <string>
#include <vector>

#include "archiver/commands.h"
#include "archiver/member_name.h"
#include "archiver/messages.h"
#include "archiver/switches.h"
#include "common/typed_args.h"
#include "platform/drives.h"

// Parses the typed arguments, less the program name, into Options and returns the chosen command's
// result as exit code; a bad command line gets its reason and the usage instead.
int main(int argc, char** argv) {
  drives_init();
  TypedArgs typed(argc, argv);
  std::vector<std::string> args(typed.argv() + 1, typed.argv() + typed.argc());
  Options o;
  std::string why;
  if (!parse_command_line(args, &o, &why)) {
    report(Msg::kBadCommandLine, {}, why);
    report(Msg::kUsage);
    return kExitFailed;
  }
  switch (o.command) {
    case Command::kAdd: return command_add(o);
    case Command::kList: return command_list(o);
    case Command::kVerify: return command_verify(o);
    case Command::kExtract:
    case Command::kExtractFlat: return command_extract(o);
  }
  // Reached only when o.command holds none of the values above.
  return kExitFailed;
}
