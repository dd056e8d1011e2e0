// What an `a` run says when a file or the new archive fails it: which
// message names a file that could not be stored, and the report for an
// archive that could not be written.
#pragma once

#include <string>

#include "archiver/add/compress_one.h"
#include "archiver/messages.h"
#include "lzh/archive_writer.h"

// The message for a file that could not be read when its turn came.
Msg failure_message(const CompressResult& r);

// Reports that the new archive could not be written: a full disk names the
// file that filled it (the new archive beside the old one).
void report_write_failure(const ArchiveWriter& w, const std::string& archive);
