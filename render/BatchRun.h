#pragma once

#include "render/RenderOptions.h"

#include <atomic>
#include <cstdio>

namespace veln::render
{
/** Cleans every input of a batch (--out-dir) with --jobs files at a time, one processor per
    file, and returns the exit status: exitOk, exitFileError when any file failed (the run goes
    on past it), exitUsageError for a bad file list, exitInterrupted when cancel became true.
    Outputs that are newer than their inputs are skipped unless --force. Failures are reported on
    err as they happen and listed again at the end; the summary goes to out; a progress bar is
    drawn on err when showProgress. Message thread only; the files are rendered on worker threads. */
int runBatch (const RenderOptions& options, const std::atomic<bool>& cancel,
              std::FILE* out, std::FILE* err, bool showProgress);
}
