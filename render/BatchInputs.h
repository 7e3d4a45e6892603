#pragma once

#include <juce_core/juce_core.h>

#include "render/RenderOptions.h"

#include <vector>

namespace veln::render
{
/** One file of a batch: where it comes from and where its output goes. */
struct BatchItem
{
    juce::File input, output;
};

/** The work of a batch run, or why there is none. */
struct BatchPlan
{
    std::vector<BatchItem> items;   // this shard's files, in the order of the sorted full list
    int totalFiles = 0;             // before sharding
    juce::String error;             // a usage problem found in the file list; empty when fine
};

/** Expands the inputs (files as they are; folders' audio files, with --recursive their
    sub-folders' too, leaving out anything inside the output folder), sorts them by full path
    byte by byte so every machine sees the same order, and keeps every N-th from the K-th on for
    --shard K/N. A file given directly lands in outDir under its own name; a folder's files keep
    their path below that folder. --suffix goes before the extension. */
BatchPlan planBatch (const RenderOptions& options);
}
