/*
 * Works out which files a batch reads and writes before any is rendered. planBatch collects the
 * inputs in a sorted map, notes what they would write, drops files that are themselves outputs,
 * then builds the items and keeps this shard's share. It stops at the first collision with
 * plan.error set, so that has to be looked at before the items, which may be incomplete.
 * refusalForWrittenFile needs the finished plan, whose inputs and outputs cover all shards.
 */
#include "render/BatchInputs.h"

#include "render/FolderWalk.h"
#include "render/PathChecks.h"

#include <set>

namespace veln::render
{
namespace
{
std::string outputName (const std::string& inputName, const juce::String& suffix)
{
    // With the suffix -c, a.b.wav becomes a.b-c.wav, and a name without a dot gets the suffix at
    // its end.
    const auto dot = inputName.find_last_of ('.');
    const auto stem = dot == std::string::npos ? inputName : inputName.substr (0, dot);
    const auto extension = dot == std::string::npos ? std::string() : inputName.substr (dot);
    return stem + suffix.toStdString() + extension;
}

std::string fileName (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string join (const std::string& folder, const std::string& relative)
{
    return relative.empty() ? folder : folder + "/" + relative;
}

struct Entry
{
    std::string input, output;
    juce::String problem;
};
}

BatchPlan planBatch (const RenderOptions& options)
{
    BatchPlan plan;
    const auto outDir = options.outDirPath();
    std::vector<FolderId> leaveOut;

    if (FolderId id; folderIdOf (outDir, id))
        leaveOut.push_back (id);

    // Keyed by the full path as bytes: the same order on every machine and locale.
    std::map<std::string, Entry> found;

    for (auto& given : options.inputs)
    {
        // The raw bytes are preferred, as a juce::String cannot carry a name that is not UTF-8
        // unchanged.
        const auto bytes = options.inputBytes.find (given.getFullPathName());
        const auto path = bytes != options.inputBytes.end() ? bytes->second : given.getFullPathName().toStdString();

        if (FolderId folder; folderIdOf (path, folder))
        {
            // emplace keeps the first entry for a path: with /in given recursively and then
            // /in/sub/a.wav, the output stays outDir/sub/a.wav and does not become outDir/a.wav.
            for (auto& file : walkFolder (path, options.recursive, leaveOut))
                found.emplace (file.path, Entry { file.path, join (join (outDir, file.relativeFolder), outputName (fileName (file.path), options.suffix)),
                                                  file.problem });
        }
        else
        {
            // Named files are taken as they are, as in the single-file form (a pipe named on
            // purpose is read); one that is missing or unreadable fails in the run, where it is
            // reported with the others.
            found.emplace (path, Entry { path, outDir + "/" + outputName (fileName (path), options.suffix), {} });
        }
    }

    // What this batch writes, by the real paths: an output folder that is an input folder holds
    // the outputs of earlier runs, and they must not be cleaned again as inputs.
    std::map<std::string, std::string> writtenBy; // canonical output -> input

    // An entry with a problem is not rendered, so it writes nothing that could rule out another
    // input.
    for (auto& [key, entry] : found)
        if (entry.problem.isEmpty())
            writtenBy.emplace (paths::canonical (entry.output), key);

    // These point into found, so found must not lose entries from here on.
    std::vector<const Entry*> kept;

    for (auto& [key, entry] : found)
    {
        const auto input = paths::canonical (entry.input);
        // Say /d is both input and output folder and the suffix is -c. On a second run a-c.wav is
        // found with a.wav as its writer, so it is only counted. Without a suffix a.wav is its own
        // writer, and the plan stops.
        const auto writer = writtenBy.find (input);

        if (writer == writtenBy.end())
        {
            kept.push_back (&entry);
            plan.inputs.emplace (input, paths::displayText (entry.input));
            continue;
        }

        if (writer->second == key)
        {
            plan.error = "the output of " + paths::displayText (entry.input) + " would replace it (the output folder"
                                                                               " holds the inputs; give a --suffix)";
            return plan;
        }

        ++plan.earlierOutputs;
    }

    plan.totalFiles = (int) kept.size();
    int index = 0;

    // Goes over the kept files of all shards, so each machine sees the same clashes and a complete
    // list of outputs.
    for (auto* entry : kept)
    {
        BatchItem item;
        item.shownInput = paths::displayText (entry->input);
        item.shownOutput = paths::displayText (entry->output);
        item.problem = entry->problem;
        item.rawInput = entry->input;
        item.rawOutput = entry->output;
        item.namesAreUtf8 = paths::isUtf8 (entry->input) && paths::isUtf8 (entry->output);

        if (entry->problem.isEmpty())
        {
            if (item.namesAreUtf8)
            {
                item.input = juce::File (item.shownInput);
                item.output = juce::File (item.shownOutput);
            }

            const auto key = paths::canonical (entry->output);

            // For example, /a/x.wav and /b/x.wav, both named directly, meet at outDir/x.wav.
            if (auto clash = plan.outputs.find (key); clash != plan.outputs.end())
            {
                plan.error = "two inputs would write the same output " + item.shownOutput + ": " + clash->second
                             + " and " + item.shownInput;
                return plan;
            }

            plan.outputs.emplace (key, item.shownInput);
        }

        // shardCount must not be 0. With a count of 3 and a shardIndex of 1, the files at
        // positions 1, 4 and 7, counted from 0, are kept; files with a problem take up a position
        // too.
        if (index++ % options.shardCount == options.shardIndex)
            plan.items.push_back (item);
    }

    return plan;
}

juce::String refusalForWrittenFile (const BatchPlan& plan, const RenderOptions& options, const juce::File& file)
{
    // The same canonical form that planBatch used for its keys, without which the lookups would
    // miss. The batch's own files are asked about first, as they give the more exact reason.
    const auto key = paths::canonical (file);

    if (auto input = plan.inputs.find (key); input != plan.inputs.end())
        return "is an input of this batch (" + input->second + "); it would be replaced";

    if (auto output = plan.outputs.find (key); output != plan.outputs.end())
        return "is the output this batch writes for " + output->second;

    const std::pair<const juce::File*, const char*> read[] = { { &options.stateFile, "--state" },
                                                               { &options.presetFile, "--preset" },
                                                               { &options.learnFrom, "--learn-from" } };

    // An option that was not given is an empty File and is passed over.
    for (auto& [other, name] : read)
        if (*other != juce::File() && paths::canonical (*other) == key)
            return juce::String ("is the ") + name + " file, which this batch reads";

    if (file.isDirectory())
        return "is a folder";

    if (paths::isExistingAudioFile (key))
        return "is an existing audio file; it would be replaced";

    // A report under an audio name would be taken for a damaged recording by the next batch.
    if (isSupportedOutputExtension (file.getFileExtension()))
        return "has the name of an audio file; name it .jsonl or .csv";

    return {};
}
}
