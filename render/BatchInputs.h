#pragma once

#include <juce_core/juce_core.h>

#include "render/RenderOptions.h"

#include <map>
#include <string>
#include <vector>

namespace veln::render
{
/** One file of a batch: where it comes from and where its output goes. */
struct BatchItem
{
    juce::File input, output;             // empty when a name is not UTF-8 (see rawInput)
    std::string rawInput, rawOutput;      // the paths as bytes
    juce::String shownInput, shownOutput; // for messages and the report, \xNN for bytes that are not UTF-8
    bool namesAreUtf8 = true;
    juce::String problem; // why it is not rendered (found without opening it); empty to render
};

/** The work of a batch run, or why there is none. */
struct BatchPlan
{
    std::vector<BatchItem> items; // this shard's files, in the order of the sorted full list
    int totalFiles = 0;           // before sharding
    int earlierOutputs = 0;       // files left out because this batch writes them
    juce::String error;           // paths that collide; empty when fine

    // Of every shard: canonical input paths and canonical output paths, each with the input it
    // belongs to, for refusing a --report that would replace one.
    std::map<std::string, juce::String> inputs, outputs;
};

/** Expands the inputs (files as they are; folders' audio files, with --recursive their
    sub-folders' too, each real folder once, leaving out the output folder), sorts them by full
    path byte by byte so every machine sees the same order, and keeps every N-th from the K-th on
    for --shard K/N. A file given directly lands in outDir under its own name; a folder's files keep
    their path below that folder. --suffix goes before the extension. A file this batch writes
    (an earlier run's output where the output folder is an input folder) is not an input. A name
    that is not UTF-8 is kept as bytes and rendered through its descriptor. */
BatchPlan planBatch (const RenderOptions& options);

/** Why a file other than the outputs that the run writes (--report) must not be written where it
    is: an input of the batch (of any shard), an output of it, a file the options read, a folder,
    an existing audio file, or a name with an audio extension. Empty when it may be written. */
juce::String refusalForWrittenFile (const BatchPlan& plan, const RenderOptions& options, const juce::File& file);
}
