/*
 * Turns the command line into a ParsedCommandLine: options to render with, a request for help or
 * the version, or a failure with its exit code and message. parseCommandLine walks the arguments
 * once, sorting them into options and positional names, and judges combinations only after the
 * walk, since options may come in any order. With --out-dir the rest goes to finishBatch;
 * otherwise exactly one INPUT and one OUTPUT are required. The first error ends the parse.
 * Relative paths are taken from the working directory passed in, and whether the files exist is
 * not reported here.
 */
#include "render/RenderOptions.h"

#include "processor/ParameterLayout.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace veln::render
{
namespace
{
// Starts from a fresh result, so options gathered before the error are not handed on with it.
ParsedCommandLine failure (int exitCode, const juce::String& message)
{
    ParsedCommandLine result;
    result.action = ParsedCommandLine::Action::fail;
    result.exitCode = exitCode;
    result.error = message;
    return result;
}

// For mistakes in the command line itself; the pointer to --help is added here, so messages passed
// in should not carry it.
ParsedCommandLine usageError (const juce::String& message)
{
    return failure (exitUsageError, message + " (see --help)");
}

// The comparison is exact, including case: "humcut" does not match "humCut".
bool isKnownParameterId (const juce::String& id)
{
    for (auto* known : ParamIds::all)
        if (id == known)
            return true;

    return false;
}

// Built from the same table that isKnownParameterId searches, so the list in the error message
// agrees with what is accepted.
juce::String knownParameterIds()
{
    juce::StringArray ids;

    for (auto* known : ParamIds::all)
        ids.add (known);

    return ids.joinIntoString (", ");
}

// The whole text must be one finite decimal number; JUCE's own parsing would accept "12dB" or "x".
bool parseNumber (const juce::String& text, float& value)
{
    // Blanks around the number are allowed, which lets "threshold = -40" work as one quoted --set
    // value.
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    // strtod also reads hexadecimal ("0x10"), "inf" and "nan"; only plain decimal is a value here.
    if (! trimmed.containsOnly ("0123456789+-.eE"))
        return false;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left from an
    // earlier call would otherwise be taken for a failure.
    errno = 0;
    const double parsed = std::strtod (utf8.c_str(), &end);

    // The character filter still lets malformed text through: "1.5.2" stops at the second point,
    // leaving *end on it, and "--5" converts nothing. "1e400" is caught by ERANGE.
    if (end == utf8.c_str() || *end != '\0' || errno == ERANGE || ! std::isfinite (parsed))
        return false;

    // A number can fit a double and not a float: 1e39 is finite above but becomes infinite here
    // and is refused. The value has then been written already, so callers must not use it after
    // false.
    value = (float) parsed;
    return std::isfinite (value);
}

// An absolute path is returned as it is. From /work/in, "../take.wav" becomes /work/take.wav.
juce::File resolve (const juce::String& path, const juce::File& workingDirectory)
{
    return workingDirectory.getChildFile (path);
}

// A whole number of plain decimal digits within [low, high].
bool parseCount (const juce::String& text, int low, int high, int& value)
{
    // Nine digits at most, 999999999, fit an int, so the conversion below cannot overflow. Signs,
    // blanks and points are refused; leading zeros are not, so "007" is 7.
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return false;

    // Written even when it lies outside the range; callers drop the whole result on false.
    value = text.getIntValue();
    return value >= low && value <= high;
}

// --out-dir is not in this list, as it is what makes these options valid. A new batch option must
// be added here, or it would be accepted and have no say in a single render.
bool isBatchOnlyOption (const juce::String& name)
{
    return name == "--recursive" || name == "--suffix" || name == "--jobs" || name == "--force"
           || name == "--report" || name == "--shard";
}
}

// Expects the leading dot, as getFileExtension returns it: ".WAV" is accepted, "wav" and an empty
// extension are not.
bool isSupportedOutputExtension (const juce::String& extension)
{
    const auto ext = extension.toLowerCase();
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac";
}

namespace
{
// The last checks for a command line with --out-dir, where positional names are all inputs. It
// works on the result parseCommandLine has filled and returns a copy of it, or a fresh failure.
ParsedCommandLine finishBatch (ParsedCommandLine& result, const juce::StringArray& positional,
                               const juce::File& workingDirectory)
{
    auto& options = result.options;

    if (positional.isEmpty())
        return usageError ("--out-dir needs at least one INPUT file or folder");

    // One state file could not hold the outcome of several renders.
    if (options.hasSaveState())
        return usageError ("--save-state cannot be used with --out-dir");

    // Without --bits each output follows its input's format, so a float request only suits inputs
    // that end in .wav. Folders pass, since their files are not listed here; a path that does not
    // exist counts as a file and is judged by its extension.
    if (options.bits == OutputBits::float32)
        for (auto& path : positional)
            if (! resolve (path, workingDirectory).isDirectory()
                && resolve (path, workingDirectory).getFileExtension().toLowerCase() != ".wav")
                return usageError ("--bits 32f needs .wav inputs in batch mode (AIFF and FLAC hold integers only): " + path);

    for (auto& path : positional)
        options.inputs.add (resolve (path, workingDirectory));

    result.action = ParsedCommandLine::Action::render;
    return result;
}
}

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParsedCommandLine result;
    auto& options = result.options;
    juce::StringArray positional;
    // Remembered separately because 0 is a valid start time, so the number alone could not tell
    // whether the option was given.
    bool learnAtGiven = false;
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        // A lone "-" counts as a name, not an option. After "--" everything does, which is how a
        // file called "-take.wav" can be given.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            positional.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--name=value" is accepted as well as "--name value".
        juce::String name = argument, inlineValue;
        bool hasInlineValue = false;

        // Split at the first equals sign only: "--set=auto=0" gives the name "--set" and the value
        // "auto=0". Short options are not split, so "-q=1" ends as an unknown option.
        if (argument.startsWith ("--") && argument.containsChar ('='))
        {
            name = argument.upToFirstOccurrenceOf ("=", false, false);
            inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        // Must name each option whose branch below reads value. One left out would get an empty
        // value, and the argument meant for it would be taken as a file name.
        auto takesValue = [] (const juce::String& option) {
            return option == "--preset" || option == "--state" || option == "--set"
                   || option == "--learn-from" || option == "--learn-at" || option == "--save-state" || option == "--bits"
                   || option == "--out-dir" || option == "--suffix" || option == "--jobs"
                   || option == "--report" || option == "--shard";
        };

        juce::String value;

        if (takesValue (name))
        {
            if (hasInlineValue)
            {
                value = inlineValue;
            }
            else
            {
                if (i + 1 >= arguments.size())
                    return usageError ("option " + name + " needs a value");

                // Taken whatever it looks like, so "--suffix -clean" works and the dash does not
                // start an option. Advancing i keeps the loop from seeing it again.
                value = arguments[++i];
            }

            // Covers both "--preset=" and an empty argument after the name. The check for a
            // repeated --preset relies on this, since it takes a non-empty name as the sign of an
            // earlier one.
            if (value.isEmpty())
                return usageError ("option " + name + " needs a value");
        }
        else if (hasInlineValue)
        {
            // Comes before the names are checked, so an unknown "--foo=1" is also told that it
            // takes no value.
            return usageError ("option " + name + " takes no value");
        }

        // Ends the parse at once: what follows is not checked, and missing file names do not
        // matter. An error earlier on the line still wins, as in "--foo --help".
        if (name == "--help" || name == "-h")
        {
            result.action = ParsedCommandLine::Action::showHelp;
            return result;
        }

        if (name == "--version")
        {
            result.action = ParsedCommandLine::Action::showVersion;
            return result;
        }

        if (name == "--quiet" || name == "-q")
        {
            options.quiet = true;
        }
        else if (name == "--keep-latency")
        {
            options.keepLatency = true;
        }
        else if (name == "--allow-truncated")
        {
            options.allowTruncated = true;
        }
        else if (name == "--ignore-bad-print")
        {
            options.ignoreBadPrint = true;
        }
        else if (name == "--learn")
        {
            options.learn = true;
        }
        else if (name == "--preset")
        {
            if (options.preset.isNotEmpty())
                return usageError ("--preset given twice");

            // A factory name wins ("Fan / AC Hiss" has a slash); otherwise a name with a slash or
            // the preset extension is a file.
            options.preset = value;

            // The name stays in options.preset as well, so "Fan / AC Hiss" leaves here both as a
            // name and as a path, and the choice is made later.
            if (value.endsWithIgnoreCase (".voqp") || value.containsChar ('/'))
                options.presetFile = resolve (value, workingDirectory);
        }
        else if (name == "--state")
        {
            if (options.hasState())
                return usageError ("--state given twice");

            options.stateFile = resolve (value, workingDirectory);
        }
        else if (name == "--learn-from")
        {
            if (options.hasLearnFrom())
                return usageError ("--learn-from given twice");

            options.learnFrom = resolve (value, workingDirectory);
        }
        else if (name == "--learn-at")
        {
            float seconds = 0.0f;

            // A negative number reaches this test because the value is taken even with a leading
            // dash. There is no upper limit here, as the length of the audio is not known yet.
            if (! parseNumber (value, seconds) || seconds < 0.0f)
                return usageError ("--learn-at needs a number of seconds, not \"" + value + "\"");

            options.learnAt = seconds;
            learnAtGiven = true;
        }
        else if (name == "--save-state")
        {
            if (options.hasSaveState())
                return usageError ("--save-state given twice");

            options.saveState = resolve (value, workingDirectory);
        }
        else if (name == "--bits")
        {
            // The text must match exactly, so "32" is refused: only "32f" names the float format.
            // If --bits is repeated, the last one counts.
            if (value == "8")
                options.bits = OutputBits::int8;
            else if (value == "16")
                options.bits = OutputBits::int16;
            else if (value == "24")
                options.bits = OutputBits::int24;
            else if (value == "32f")
                options.bits = OutputBits::float32;
            else
                return usageError ("--bits must be 8, 16, 24 or 32f, not \"" + value + "\"");
        }
        else if (name == "--out-dir")
        {
            if (options.isBatch())
                return usageError ("--out-dir given twice");

            options.outDir = resolve (value, workingDirectory);
        }
        else if (name == "--recursive")
        {
            options.recursive = true;
        }
        else if (name == "--force")
        {
            options.force = true;
        }
        else if (name == "--suffix")
        {
            // The text becomes part of a file name, so a separator in it could move the output to
            // another folder.
            if (value.containsAnyOf ("/\\") || value == "." || value == "..")
                return usageError ("--suffix cannot hold a path: \"" + value + "\"");

            options.suffix = value;
        }
        else if (name == "--jobs")
        {
            if (! parseCount (value, 1, 1024, options.jobs))
                return usageError ("--jobs must be a whole number from 1 to 1024, not \"" + value + "\"");
        }
        else if (name == "--report")
        {
            if (options.hasReport())
                return usageError ("--report given twice");

            options.reportFile = resolve (value, workingDirectory);
        }
        else if (name == "--shard")
        {
            int k = 0, n = 0;
            const auto kText = value.upToFirstOccurrenceOf ("/", false, false);
            const auto nText = value.fromFirstOccurrenceOf ("/", false, false);

            // N is parsed first because it is the upper bound for K: "3/8" passes, "9/8" fails.
            // Text without a slash is refused, "/8" has no digits for K, and "3/8/2" leaves "8/2"
            // as N, which is not all digits.
            if (! value.containsChar ('/') || ! parseCount (nText, 1, 1000000, n) || ! parseCount (kText, 1, n, k))
                return usageError ("--shard needs K/N with 1 <= K <= N, not \"" + value + "\"");

            // Counted from 1 on the command line and from 0 in the options: "3/8" becomes index 2
            // of 8.
            options.shardIndex = k - 1;
            options.shardCount = n;
        }
        else if (name == "--set")
        {
            // Only the shape, the ID and the number are checked in this branch. A value outside
            // the parameter's range is not an error here.
            if (! value.containsChar ('='))
                return usageError ("--set needs ID=VALUE, not \"" + value + "\"");

            ParameterSetting setting;
            setting.id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto number = value.fromFirstOccurrenceOf ("=", false, false);

            if (! isKnownParameterId (setting.id))
                return usageError ("unknown parameter ID \"" + setting.id + "\" (known: " + knownParameterIds() + ")");

            if (! parseNumber (number, setting.value))
                return usageError ("value of " + setting.id + " is not a number: \"" + number + "\"");

            // Kept in command-line order, repeated IDs included, so a later setting of the same
            // parameter follows the earlier one.
            options.settings.push_back (setting);
        }
        else
        {
            return usageError ("unknown option " + name);
        }
    }

    // --learn-at alone learns from INPUT; with --learn-from it picks the stretch of that file.
    if (learnAtGiven && ! options.hasLearnFrom())
        options.learn = true;

    // Must follow the step above, which turns --learn-at into --learn only when there is no
    // --learn-from; the pair --learn-from and --learn-at therefore passes.
    if (options.learn && options.hasLearnFrom())
        return usageError ("--learn and --learn-from cannot be used together");

    // Has to come before the checks below, which demand two names and refuse the batch options.
    if (options.isBatch())
        return finishBatch (result, positional, workingDirectory);

    // Could not be done during the walk, since --out-dir may come after the options that need it.
    // Cutting at the equals sign makes "--jobs=4" match as "--jobs" does.
    for (auto& argument : arguments)
        if (isBatchOnlyOption (argument.upToFirstOccurrenceOf ("=", false, false)))
            return usageError (argument.upToFirstOccurrenceOf ("=", false, false) + " needs --out-dir");

    if (positional.size() != 2)
        return usageError (positional.size() < 2 ? "INPUT and OUTPUT are required"
                                                 : "too many arguments: \"" + positional[2] + "\"");

    options.input = resolve (positional[0], workingDirectory);
    options.output = resolve (positional[1], workingDirectory);

    // Lower case for the comparison with ".wav" below; the output path itself keeps its spelling.
    const auto extension = options.output.getFileExtension().toLowerCase();

    if (! isSupportedOutputExtension (extension))
        return usageError ("OUTPUT must end in .wav, .aif, .aiff or .flac: " + options.output.getFileName());

    if (options.bits == OutputBits::float32 && extension != ".wav")
        return usageError ("--bits 32f needs a .wav OUTPUT (AIFF and FLAC hold integers only)");

    // Set last, here as in finishBatch, so a result asks for a render only once all the checks
    // have passed.
    result.action = ParsedCommandLine::Action::render;
    return result;
}

juce::String versionText()
{
    return "VOQ-VELN 1.0.1";
}

// Written by hand, apart from the tables the parser uses: a new option or parameter ID, or a
// changed limit, has to be entered here too. The lines are adjacent literals joined into one, so
// each needs its own newline.
juce::String helpText()
{
    return juce::String (
        "Usage: veln-render [options] INPUT OUTPUT\n"
        "       veln-render [options] --out-dir DIR INPUT...\n"
        "\n"
        "Cleans a recorded voice with the VOQ-VELN noise suppressor, exactly as the application\n"
        "would have done live. INPUT is a WAV, AIFF or FLAC file, mono or stereo, 8/16/24/32-bit or\n"
        "32-bit float. OUTPUT gets the format of its extension (.wav, .aif, .aiff, .flac), the\n"
        "rate, channels and length of INPUT, and the sample format of INPUT unless --bits is given\n"
        "(8, 16 and 24-bit are kept in every format; 32-bit integer INPUT becomes 32-bit float in\n"
        "WAV; 32-bit integer and float INPUT become 24-bit in AIFF and FLAC).\n"
        "\n"
        "Options:\n"
        "  --preset NAME|FILE   apply a factory preset by name (\"Podcast Voice\"), a user preset by\n"
        "                       name, or a .voqp preset file\n"
        "  --state FILE         load a state saved by the application's \"Save current state...\"\n"
        "                       (parameters, preset name, noise print); a damaged noise print in\n"
        "                       it is refused, a parameter value that is not a number is skipped\n"
        "                       with a warning\n"
        "  --ignore-bad-print   render with a --state whose noise print is damaged, without it\n"
        "  --set ID=VALUE       set one parameter in its own units, snapped to its range and step;\n"
        "                       repeatable, applied after --state and --preset. IDs: reduction (dB),\n"
        "                       threshold (dB), sensitivity, smooth, breath (%), keepBreaths,\n"
        "                       listen, humCut, auto (0 or 1), quality (0 = LIVE, 1 = STUDIO)\n"
        "  --learn              learn the noise print from the first two seconds of INPUT, then\n"
        "                       process INPUT from its start with the print in place\n"
        "  --learn-from FILE    learn the noise print from the first two seconds of FILE\n"
        "  --learn-at SECONDS   learn from the two seconds that start there instead (of INPUT,\n"
        "                       or of the --learn-from FILE); a silent stretch is refused\n"
        "  --save-state FILE    write the state after processing (with the learned print),\n"
        "                       loadable by the application's \"Load a saved state...\"\n"
        "  --keep-latency       write the raw stream, delayed by the engine's latency; by default\n"
        "                       the latency is compensated so OUTPUT lines up with INPUT\n"
        "  --bits 8|16|24|32f   output sample format (32f: WAV only); an output beyond full scale\n"
        "                       is told with its peak: an integer OUTPUT clips it (the samples\n"
        "                       are counted), a float WAV (--bits 32f) keeps it\n"
        "  --allow-truncated    render an INPUT whose audio data ends before its header says, or a\n"
        "                       FLAC file with damaged blocks, with the missing or unreadable\n"
        "                       parts as silence and a warning (refused otherwise)\n"
        "  -q, --quiet          no progress bar (the summary line is still printed)\n"
        "  -h, --help           this text\n"
        "  --version            print the version\n"
        "\n"
        "Batch mode (--out-dir): every INPUT file, and the WAV, AIFF and FLAC files in every INPUT\n"
        "folder, is cleaned into DIR with the same options, several files at a time:\n"
        "  --out-dir DIR        write each output to DIR: a named file under its own name, a\n"
        "                       folder's files at their path below that folder\n"
        "  --recursive          take the files in the folders' sub-folders too\n"
        "  --suffix TEXT        add TEXT to each output's name before the extension (\"-clean\")\n"
        "  --jobs N             files rendered at once (default: the number of cores)\n"
        "  --force              redo outputs that are newer than their input (skipped otherwise)\n"
        "  --report FILE        one record per file (done, skipped, failed, interrupted, not\n"
        "                       started): JSON Lines, or CSV for a FILE ending in .csv; refused\n"
        "                       when FILE is an input, an output or another audio file\n"
        "  --shard K/N          do only the K-th of N slices of the sorted file list, for running\n"
        "                       a batch on many machines (GNU parallel, a Slurm job array)\n"
        "  A file that fails is reported and the run goes on; the failures are listed at the end.\n"
        "  Folders are walked once each (links back up are not followed); FIFOs and devices are\n"
        "  reported without being opened; names need not be UTF-8. A file the batch writes is never\n"
        "  an input (an output folder inside or equal to an input folder).\n"
        "  Ctrl-C abandons the files in flight; their outputs are not written.\n"
        "\n"
        "With \"auto\" on (the default) a learned print seeds the noise tracker; with auto=0 it is\n"
        "the noise estimate.\n"
        "\n"
        "Exit status: 0 done (also a shard whose share of the files is empty); 1 a file problem:\n"
        "a file missing, unreadable, damaged or unsuitable, a preset name or file that cannot be\n"
        "found or read, paths that would overwrite an input or another output, inputs that hold no\n"
        "audio file at all (in every shard), in batch mode any file that failed; 2 wrong usage,\n"
        "found in the command line itself: an unknown option, a value that is not a number or out\n"
        "of range, an unknown parameter ID, options that cannot go together; 130 interrupted.\n"
        "File names need not be UTF-8 (except those of --state, --preset, --learn-from,\n"
        "--save-state and --report). OUTPUT is written to a temporary file beside it and renamed\n"
        "at the end, keeping the owner, mode and access ACL of the file it replaces; on failure\n"
        "OUTPUT is left as it was.\n"
        "\n"
        "Examples:\n"
        "  veln-render --preset \"Podcast Voice\" take1.wav take1-clean.wav\n"
        "  veln-render --learn --set auto=0 --set reduction=24 interview.flac interview-clean.flac\n"
        "  veln-render --state studio.state --bits 24 --quiet voice.aif voice-clean.aif\n"
        "  veln-render --preset \"Podcast Voice\" --recursive --report done.csv --out-dir clean episodes/\n");
}
}
