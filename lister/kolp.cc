#include "lister/kolp.h"

#include <string>
#include <vector>

#include "cli/status.h"
#include "lister/entry_filter.h"
#include "lister/kolp_command_line.h"
#include "lister/list_output.h"
#include "lister/start_path.h"
#include "lister/tree_walk.h"
#include "platform/console.h"
#include "platform/dosview/drives.h"
#include "platform/dosview/env.h"
#include "lister/archive_state.h"
#include "platform/files/own_file.h"

namespace {

constexpr const char* kFacility = "KOLP";

void report_spec_status(StatusCode s, const std::string& value) {
  if (s == STS_NOTENV) {
    // The message names the logical name only.
    report_status(s, kFacility, 1, value.substr(0, value.find(':')).c_str());
  } else {
    // The system's own texts have no place for the value: name it on a line
    // of its own. The English ones name it themselves.
    report_status(s, kFacility, 1, value.c_str());
    if (!messages_in_english()) report_error("VALUE", "in the value", value);
  }
}

// The archive the list updates, from /ARCHIVE= or the variable. It matters
// only where dates choose. A damaged archive is never read as the whole
// state: what was read stands, and every file whose member was not read is
// listed, so the list never holds fewer files than the dates alone give.
bool load_state(Host& host, const ListerOptions& options, ArchiveState* state) {
  std::string archive = options.archive;
  if (!options.archive_given) archive = env_get(host, kStateArchiveVariable).value_or("");
  if (archive.empty() || !options.dates.active()) return false;
  std::string archive_host, why;
  if (!dos_to_host(archive, &archive_host)) return false;
  switch (state->load(host, archive_host, &why)) {
    case ArchiveState::Load::kNone:
      return false;
    case ArchiveState::Load::kDamaged:
      report_warning("DAMAGED",
                     "the archive is damaged (" + why + "): every file whose member could not be read is listed",
                     archive);
      return true;
    case ArchiveState::Load::kRead:
      return true;
  }
  return false;
}

}  // namespace

int kolp_run(Host& host, int argc, char** argv) {
  drives_init(host);
  console_init(host);
  std::string text;
  ListerOptions options;
  if (!build_command_text(host, argc, argv, &text) || !read_lister_options(host, text, &options)) return kExitError;
  if (options.help) {
    print_usage(true);
    return kExitListed;
  }

  bool ok = true;
  ExclusionSet exclusions;
  for (const std::string& e : options.exclusions) {
    StatusCode s = exclusions.add(host, e.c_str());
    if (s != STS_NORMAL) {
      report_spec_status(s, e);
      return kExitError;
    }
  }
  if (options.starts.empty()) options.starts.push_back("*.*");
  std::vector<StartSpec> starts;
  for (const std::string& v : options.starts) {
    StartSpec spec;
    StatusCode s = parse_start_spec(host, v.c_str(), &spec);
    if (s != STS_NORMAL) {
      report_spec_status(s, v);
      ok = false;
      continue;
    }
    starts.push_back(std::move(spec));
  }

  ListWriter writer(options.format);
  if (!writer.open(host, options.out_path)) {
    // A name that holds another user's file or no plain file is left
    // alone: say why, beside the usual line.
    std::string out_host;
    OwnFileStatus why =
        dos_to_host(options.out_path, &out_host) ? own_output_refusal(host, out_host) : OwnFileStatus::kFailed;
    std::string text = "cannot create the list file";
    if (why == OwnFileStatus::kOtherOwner || why == OwnFileStatus::kNotPlain) {
      text += std::string(" (") + own_file_status_text(why) + ")";
    }
    report_error("NOTCREATED", text, options.out_path);
    return kExitError;
  }
  ArchiveState state;
  bool with_state = load_state(host, options, &state);
  WalkSettings settings;
  settings.recurse = options.recurse;
  settings.sort = options.sort;
  settings.dates = options.dates;
  settings.readable = !options.format.bare;
  settings.count_bytes = options.format.trail;
  if (with_state) settings.state = &state;
  TreeWalk walk(host, settings, &exclusions, &writer);
  for (const StartSpec& s : starts) {
    writer.header(s.written);
    if (!walk.run(s)) ok = false;
  }
  if (!writer.finish()) ok = false;
  if (!ok) return kExitError;
  if (writer.left_out() > 0) return kExitPartial;
  return writer.files() > 0 ? kExitListed : kExitNothing;
}
