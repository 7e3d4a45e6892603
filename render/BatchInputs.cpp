#include "render/BatchInputs.h"

#include <algorithm>
#include <map>
#include <string>

namespace veln::render
{
namespace
{
bool isAudioName (const juce::File& file)
{
    return isSupportedOutputExtension (file.getFileExtension());
}

bool isInside (const juce::File& file, const juce::File& folder)
{
    return file == folder || file.isAChildOf (folder);
}

juce::String outputName (const juce::File& input, const juce::String& suffix)
{
    return input.getFileNameWithoutExtension() + suffix + input.getFileExtension();
}
}

BatchPlan planBatch (const RenderOptions& options)
{
    BatchPlan plan;

    // Keyed by the full path as UTF-8 bytes: the same order on every machine and locale.
    std::map<std::string, BatchItem> found;

    auto add = [&] (const juce::File& input, const juce::String& relativeFolder)
    {
        BatchItem item;
        item.input = input;
        item.output = options.outDir.getChildFile (relativeFolder).getChildFile (outputName (input, options.suffix));
        found.emplace (input.getFullPathName().toStdString(), item);
    };

    for (auto& given : options.inputs)
    {
        if (given.isDirectory())
        {
            const auto files = given.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                     options.recursive);

            // Earlier outputs in an output folder inside this one are not inputs.
            const bool skipOutDir = options.outDir != given && options.outDir.isAChildOf (given);

            for (auto& file : files)
                if (isAudioName (file) && ! (skipOutDir && isInside (file, options.outDir)))
                    add (file, file.getParentDirectory().getRelativePathFrom (given));
        }
        else
        {
            // Named files are taken as they are (a missing or unreadable one fails in the run,
            // where it is reported with the others).
            add (given, {});
        }
    }

    plan.totalFiles = (int) found.size();

    std::map<juce::String, juce::File> outputs;
    int index = 0;

    for (auto& entry : found)
    {
        const auto& item = entry.second;
        const auto key = item.output.getFullPathName();

        if (auto clash = outputs.find (key); clash != outputs.end())
        {
            plan.error = "two inputs would write the same output " + key + ": " + clash->second.getFullPathName()
                       + " and " + item.input.getFullPathName();
            return plan;
        }

        outputs[key] = item.input;

        if (index++ % options.shardCount == options.shardIndex)
            plan.items.push_back (item);
    }

    return plan;
}
}
