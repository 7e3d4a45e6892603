#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace veln::render
{
/** Exit statuses of the renderer. */
enum ExitCode
{
    exitOk = 0,
    exitFileError = 1,    // files: missing, unreadable, damaged or unsuitable, presets that cannot be
                          // found or read, paths that collide, no audio in the inputs, failed writes
    exitUsageError = 2,   // the command line itself: options, values, parameter IDs, combinations
    exitInterrupted = 130 // stopped by SIGINT or SIGTERM; nothing was written
};

/** Sample format of the output file. */
enum class OutputBits
{
    asInput,
    int8,
    int16,
    int24,
    float32
};

/** One --set ID=VALUE, already checked to be a known ID and a finite number. */
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;
};

/** Everything the command line asks for. */
struct RenderOptions
{
    juce::File input, output;
    std::string outputBytes;            // set when OUTPUT's real name is not UTF-8: output then names
                                        // a stand-in in its folder, and the result is renamed to this
    juce::String inputName, outputName; // for the summary, when input and output are stand-ins

    juce::String preset;                    // --preset as typed: a factory or user preset name, or a file
    juce::File presetFile;                  // also set when it looks like a file (".voqp" or a slash)
    juce::File stateFile;                   // --state; empty path when not given
    std::vector<ParameterSetting> settings; // --set, in command-line order
    bool learn = false;                     // --learn: from the first two seconds of input
    juce::File learnFrom;                   // --learn-from FILE
    double learnAt = 0.0;                   // --learn-at SECONDS: where the learned two seconds start
    juce::File saveState;                   // --save-state FILE
    bool keepLatency = false;
    bool allowTruncated = false; // --allow-truncated: render cut-off files, the rest as silence
    bool ignoreBadPrint = false; // --ignore-bad-print: render without a --state's damaged print
    OutputBits bits = OutputBits::asInput;
    bool quiet = false;

    /** Samples per processBlock call. The output does not depend on it; tests vary it. */
    int blockSize = 1024;

    // Batch mode (--out-dir): many inputs, each written under outDir.
    juce::File outDir;                              // empty path for the single-file form
    std::string outDirBytes;                        // its path as bytes when that is not UTF-8
    juce::Array<juce::File> inputs;                 // files and folders as given, in order
    std::map<juce::String, std::string> inputBytes; // the bytes of those whose names are not UTF-8
    bool recursive = false;                         // --recursive: folders' sub-folders too
    juce::String suffix;                            // --suffix: added to each output's name before its extension
    int jobs = 0;                                   // --jobs; 0: one per core
    bool force = false;                             // --force: redo outputs that are already up to date
    juce::File reportFile;                          // --report FILE (.csv: CSV, otherwise JSON Lines)
    int shardIndex = 0, shardCount = 1;             // --shard K/N, 0-based index here

    bool isBatch() const { return outDir != juce::File(); }
    std::string outDirPath() const { return outDirBytes.empty() ? outDir.getFullPathName().toStdString() : outDirBytes; }
    bool hasReport() const { return reportFile != juce::File(); }

    bool hasPresetFile() const { return presetFile != juce::File(); }
    bool hasState() const { return stateFile != juce::File(); }
    bool hasLearnFrom() const { return learnFrom != juce::File(); }
    bool hasSaveState() const { return saveState != juce::File(); }
    bool learns() const { return learn || hasLearnFrom(); }
};

/** The outcome of reading the command line. */
struct ParsedCommandLine
{
    enum class Action
    {
        render,
        showHelp,
        showVersion,
        fail
    };

    Action action = Action::fail;
    RenderOptions options;
    int exitCode = exitOk;
    juce::String error; // one line, for Action::fail
};

/** Reads the arguments that follow the program name. Relative paths are taken from
    workingDirectory. Checks everything that needs no file: options and their values, parameter
    IDs, numbers, the output's extension and whether it can hold the requested sample format. */
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments,
                                    const juce::File& workingDirectory);

juce::String helpText();
juce::String versionText();

/** The file extensions the renderer writes, lower case with the dot. */
bool isSupportedOutputExtension (const juce::String& extension);
}
