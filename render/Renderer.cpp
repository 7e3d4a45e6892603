/*
 * Renders one audio file offline through the plugin's processor and puts the result in place of
 * OUTPUT as the last act. A job object runs a fixed chain of steps: find the preset, open and
 * check the files, load the settings, open a temporary output, learn a noise print if asked,
 * process the input, save the state, commit. The steps share one report and one processor, and
 * each relies on what earlier steps left there. A step that fails stores an exit code and message
 * in the report and returns false, which ends the chain before anything replaces OUTPUT. The
 * remaining functions turn the report's figures into text for warnings and the summary line.
 */
#include "render/Renderer.h"

#include "presets/files/UserPresetFiles.h"
#include "base/SafeFiles.h"
#include "engine/VoiceCheck.h"
#include "processor/SavedState.h"
#include "processor/VelnProcessor.h"
#include "render/AudioFiles.h"
#include "render/PathChecks.h"
#include "render/TemporaryOutput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace veln::render
{
namespace
{
// Two decimals, so 2.0 becomes "2.00 s".
juce::String secondsText (double seconds)
{
    return juce::String (seconds, 2) + " s";
}

// The plus sign is fixed text, so this is meant for peaks above 1.0; both callers test for that
// first. A peak of 2.0 gives 20 * log10 (2) = 6.02, shown as "+6.0 dBFS".
juce::String peakText (float peak)
{
    return "+" + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS";
}

// An output louder than full scale is clipped by an integer format; a float WAV keeps it.
juce::String loudnessWarning (const RenderOptions& options, const RenderReport& report)
{
    juce::String text;
    // The peak appears twice, in decibels and as a plain factor: 2.0 reads "+6.0 dBFS (2.00x full
    // scale)".
    text << options.output.getFullPathName() << ": the output peaks at " << peakText (report.outputPeak)
         << " (" << juce::String (report.outputPeak, 2) << "x full scale); ";

    if (report.outputIsFloat)
        return text + juce::String (report.clippedSamples) + " samples beyond full scale, kept in the float OUTPUT"
                                                             " (lower them before converting it to an integer format)";

    // Float output has returned above, so describeBits can be told false here.
    return text + juce::String (report.clippedSamples) + " samples clipped in the "
           + AudioFiles::describeBits (report.outputBits, false) + " OUTPUT; a .wav OUTPUT with --bits 32f keeps the peak";
}

// Samples read, processed and written at a time: few reads and writes, and still a prompt stop
// on a signal. The processor is still given blocks of RenderOptions::blockSize within it.
constexpr int chunkSamples = 65536;

// Peak and count of samples beyond full scale over the part of a block that is written. The
// samples are counted one by one only where the peak says that there are some to count.
void measureOutput (const juce::AudioBuffer<float>& block, int start, int numSamples, RenderReport& report)
{
    // Adds to the report rather than setting it, so calls for successive chunks build up figures
    // for the whole output. Samples are counted per channel: a stereo frame with both sides over
    // full scale counts as two. Exactly 1.0 is not over.
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* samples = block.getReadPointer (ch, start);
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
        // The loudest sample may be negative: a range of -1.3 to 0.9 has a peak of 1.3.
        const auto peak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
        report.outputPeak = std::max (report.outputPeak, peak);

        if (peak > 1.0f)
            for (int i = 0; i < numSamples; ++i)
                if (std::abs (samples[i]) > 1.0f)
                    ++report.clippedSamples;
    }
}

// The state of a single render. It keeps references to the options and the callback and a plain
// pointer to the cancel flag, so the caller must keep all three alive until run() returns. The
// report and the progress counters are not reset, so an object serves for one run.
class RenderJob
{
public:
    RenderJob (const RenderOptions& o, const ProgressCallback& p, const std::atomic<bool>* c)
        : options (o), progress (p), cancel (c)
    {
    }

    // Each || stops the chain at the first step that returns false, so the order written here is
    // the order of dependence: checkPaths needs the presetFile that resolvePreset found,
    // learnPrint needs the learnSamples that openOutput worked out, and commit needs the writer
    // that processInput closed. A failed run returns without timing figures.
    RenderReport run()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();

        if (! resolvePreset() || ! openInputs() || ! checkPaths() || ! readStateFile()
            || ! applySettings() || ! openOutput() || ! learnPrint() || ! processInput()
            || ! writeSavedState() || ! commit())
        {
            return report;
        }

        // The counter is in milliseconds. 60 s of audio rendered in 2 s gives a speed of 30; the
        // test below avoids dividing by an elapsed time of zero.
        report.secondsTaken = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
        const double inputSeconds = (double) report.lengthInSamples / report.sampleRate;
        report.speed = report.secondsTaken > 0.0 ? inputSeconds / report.secondsTaken : 0.0;
        return report;
    }

private:
    const RenderOptions& options;
    const ProgressCallback& progress;
    const std::atomic<bool>* cancel;
    RenderReport report;

    // Declared before the readers it opens, so it is destroyed after them.
    AudioFiles files;
    VelnProcessor processor;
    // processBlock wants a MIDI buffer; no events are added to it here.
    juce::MidiBuffer midi;

    // -1 means no factory preset. At most one of factoryIndex and presetFile is set by
    // resolvePreset; with neither, applySettings loads no preset.
    int factoryIndex = -1;
    juce::File presetFile;
    // The raw bytes of --state, read and checked in readStateFile and handed to the processor
    // later in applySettings.
    juce::MemoryBlock stateData;
    // learnSource stays null unless --learn-from was given. Code that needs the learning source
    // takes input when options.learn is set and learnSource otherwise.
    std::unique_ptr<juce::AudioFormatReader> input, learnSource;

    std::unique_ptr<TemporaryOutput> outputTemp;
    std::unique_ptr<juce::AudioFormatWriter> writer; // writes into outputTemp; closed before it

    // All three count samples. workTotal starts at 1 and is kept at 1 or more in openOutput,
    // because advance() divides by it.
    juce::int64 learnSamples = 0, workDone = 0, workTotal = 1;

    // Returns false in every case, so a step can end with "return fail (...)" and stop the chain
    // in run().
    bool fail (int exitCode, const juce::String& message)
    {
        // A signal makes blocking reads and writes fail; that is the interruption, not a file fault.
        report.exitCode = cancelled() ? (int) exitInterrupted : exitCode;
        report.error = cancelled() ? juce::String ("interrupted") : message;
        return false;
    }

    // A null flag means that the caller gave no way to stop the run.
    bool cancelled()
    {
        return cancel != nullptr && cancel->load();
    }

    // Called with learned samples as well as rendered ones, since workTotal is the sum of both.
    // With a total of 100000, having done 25000 reports 0.25; the limit keeps the fraction within
    // 0 to 1.
    void advance (juce::int64 samples)
    {
        workDone += samples;

        if (progress)
            progress (juce::jlimit (0.0, 1.0, (double) workDone / (double) workTotal));
    }

    //==============================================================================
    bool resolvePreset()
    {
        // Looks the name up in a fixed order: factory presets, then a file path, then the user's
        // presets. A factory name therefore wins over a file or user preset of the same name.
        // Nothing is loaded yet.
        if (options.preset.isEmpty())
            return true;

        const auto& table = processor.presets.factoryPresets;

        // The first pass wants the exact spelling and the second ignores case, so an exact match
        // later in the table beats an earlier entry that differs only in capitals.
        for (int pass = 0; pass < 2 && factoryIndex < 0; ++pass)
            for (size_t i = 0; i < table.size() && factoryIndex < 0; ++i)
                if (pass == 0 ? table[i].name == options.preset : table[i].name.equalsIgnoreCase (options.preset))
                    factoryIndex = (int) i;

        if (factoryIndex >= 0)
            return true;

        // Only noted here. A broken link is reported by openInputs and a file that cannot be
        // loaded by applySettings.
        if (options.hasPresetFile())
        {
            presetFile = options.presetFile;
            return true;
        }

        // Case is ignored, and the first match in the order of the list is taken.
        for (auto& file : listUserPresets())
        {
            if (file.getFileNameWithoutExtension().equalsIgnoreCase (options.preset))
            {
                presetFile = file;
                return true;
            }
        }

        juce::StringArray names;

        for (auto& preset : table)
            names.add ("\"" + preset.name + "\"");

        return fail (exitFileError, "unknown preset \"" + options.preset + "\" (factory presets: "
                                        + names.joinIntoString (", ") + ", or a .voqp file)");
    }

    // A link that loops or leads nowhere, said as such rather than as a missing file.
    bool reachable (const juce::File& file, const juce::String& role)
    {
        // An empty reason means the path is fine. The role, such as "--state ", starts the message
        // and brings its own trailing space.
        const auto reason = paths::brokenLinkReason (file.getFullPathName().toStdString());
        return reason.isEmpty() || fail (exitFileError, role + file.getFullPathName() + " " + reason);
    }

    // Opens the audio sources and fills in the report's rate, channels and length, which the later
    // steps and the summary use.
    bool openInputs()
    {
        // presetFile is tested instead of the option, because it may have come from the user
        // preset list.
        if (! reachable (options.input, "INPUT ") || (options.hasLearnFrom() && ! reachable (options.learnFrom, "--learn-from "))
            || (options.hasState() && ! reachable (options.stateFile, "--state "))
            || (presetFile != juce::File() && ! reachable (presetFile, "--preset ")))
            return false;

        juce::String error;
        juce::String warning;
        input = files.openForReading (options.input, error, options.allowTruncated, &warning);

        if (input == nullptr)
            return fail (exitFileError, "INPUT " + error);

        if (warning.isNotEmpty())
            report.warnings.add ("INPUT " + warning);

        report.sampleRate = input->sampleRate;
        report.numChannels = (int) input->numChannels;
        report.lengthInSamples = input->lengthInSamples;

        if (options.hasLearnFrom())
        {
            warning = {}; // INPUT's, which the FLAC reader would leave in place
            learnSource = files.openForReading (options.learnFrom, error, options.allowTruncated, &warning);

            if (learnSource == nullptr)
                return fail (exitFileError, "--learn-from " + error);

            if (warning.isNotEmpty())
                report.warnings.add ("--learn-from " + warning);
        }

        return checkLearnAt();
    }

    // Checked in seconds against the file, before any sample position is computed from it: a
    // position past the end is refused, and so never overflows.
    bool checkLearnAt()
    {
        // A start of 0 is the beginning of the file, which needs no check.
        if (! options.learns() || options.learnAt <= 0.0)
            return true;

        const auto& source = options.learn ? *input : *learnSource;
        const auto& file = options.learn ? options.input : options.learnFrom;
        // 480000 samples at 48000 Hz are 10 s: a start of 10 is refused, while 9.5 passes. Whether
        // enough audio follows the start is found out in learnPrint.
        const double seconds = (double) source.lengthInSamples / source.sampleRate;

        if (options.learnAt < seconds)
            return true;

        return fail (exitFileError, "--learn-at " + juce::String (options.learnAt) + " s is past the end of "
                                        + file.getFullPathName() + ", which is " + secondsText (seconds) + " long");
    }

    // Runs before any file is written. OUTPUT replaces whatever has its name at the end of the
    // run, so it must not be one of the files being read, and --save-state must not be OUTPUT or
    // one of the audio or preset inputs.
    bool checkPaths()
    {
        const auto& output = options.output;

        if (paths::isSameFile (output, options.input))
            return fail (exitFileError, "OUTPUT is the same file as INPUT: " + output.getFullPathName());

        if (options.hasLearnFrom() && paths::isSameFile (output, options.learnFrom))
            return fail (exitFileError, "OUTPUT is the same file as --learn-from: " + output.getFullPathName());

        if (options.hasState() && paths::isSameFile (output, options.stateFile))
            return fail (exitFileError, "OUTPUT is the same file as --state: " + output.getFullPathName());

        if (presetFile != juce::File() && paths::isSameFile (output, presetFile))
            return fail (exitFileError, "OUTPUT is the same file as --preset: " + output.getFullPathName());

        if (output.isDirectory())
            return fail (exitFileError, "OUTPUT is a folder: " + output.getFullPathName());

        // The folder has to exist already; it is not created here.
        if (! output.getParentDirectory().isDirectory())
            return fail (exitFileError, "cannot write OUTPUT: folder " + output.getParentDirectory().getFullPathName()
                                            + " does not exist");

        if (options.hasSaveState())
        {
            const auto& state = options.saveState;

            // OUTPUT does not exist yet on a first run, so the names are compared too, with their
            // links resolved: "dirlink/out.wav" would be written and then replaced by OUTPUT.
            if (output == state || paths::isSameFile (state, output) || paths::canonical (state) == paths::canonical (output))
                return fail (exitFileError, "--save-state is the same file as OUTPUT: " + state.getFullPathName());

            // --state is not in this list: its bytes are in memory before the new state is
            // written, so one file can be read and then updated by the same run.
            if (paths::isSameFile (state, options.input) || (options.hasLearnFrom() && paths::isSameFile (state, options.learnFrom))
                || (presetFile != juce::File() && paths::isSameFile (state, presetFile)))
                return fail (exitFileError, "--save-state would overwrite an input file: " + state.getFullPathName());

            if (paths::isExistingAudioFile (state.getFullPathName().toStdString()))
                return fail (exitFileError, "--save-state " + state.getFullPathName() + " is an existing audio file;"
                                                                                        " it would be replaced");

            if (state.isDirectory())
                return fail (exitFileError, "--save-state is a folder: " + state.getFullPathName());

            if (! state.getParentDirectory().isDirectory())
                return fail (exitFileError, "cannot write --save-state: folder "
                                                + state.getParentDirectory().getFullPathName() + " does not exist");
        }

        return true;
    }

    bool readStateFile()
    {
        if (! options.hasState())
            return true;

        const auto name = options.stateFile.getFullPathName();
        juce::String error;

        // Checked here, before any output is opened; a binary block or its XML text alone.
        if (! readFileBounded (options.stateFile, maxSavedStateBytes, stateData, error, FileKinds::streamsToo))
        {
            // The reader's message is a sentence ending, so it is joined on to give "is not a
            // saved ... state: it is larger ...".
            if (error.startsWith ("is larger"))
                error = "is not a saved VOQ-VELN state: it " + error;

            return fail (exitFileError, "--state " + name + " " + error);
        }

        // The parsed result is thrown away. This only rejects bad data early; restoreState works
        // from the same bytes in applySettings.
        if (parseSavedState (stateData.getData(), stateData.getSize(), error) == nullptr)
            return fail (exitFileError, "--state " + name + " " + error);

        return true;
    }

    // Goes from the general to the particular: the saved state, then the preset, then each --set.
    // A later source overrides an earlier one where both set the same parameter, so changing the
    // order would change the sound of existing command lines.
    bool applySettings()
    {
        juce::String error;

        StateWarnings stateWarnings;

        if (options.hasState() && ! processor.restoreState (stateData.getData(), stateData.getSize(), error, &stateWarnings))
            return fail (exitFileError, "--state " + options.stateFile.getFullPathName() + " " + error);

        // A print that the state says was learned but that is damaged would leave the run to the
        // adaptive estimate without a word: refused unless asked for.
        if (stateWarnings.print.isNotEmpty() && ! options.ignoreBadPrint)
            return fail (exitFileError, "--state " + options.stateFile.getFullPathName() + ": its noise print " + stateWarnings.print
                                            + " (--ignore-bad-print renders without it)");

        // Reached with a damaged print only when --ignore-bad-print was given, as the test above
        // has refused the other case.
        if (stateWarnings.print.isNotEmpty())
            report.warnings.add ("--state " + options.stateFile.getFullPathName() + ": its noise print " + stateWarnings.print
                                 + ": rendered without it");

        for (const auto& warning : stateWarnings.values)
            report.warnings.add ("--state " + options.stateFile.getFullPathName() + ": " + warning);

        if (factoryIndex >= 0)
        {
            processor.presets.applyFactoryPreset (factoryIndex);
        }
        else if (presetFile != juce::File())
        {
            if (! processor.presets.loadUserPreset (presetFile, error))
                return fail (exitFileError, "--preset " + presetFile.getFullPathName() + " " + error);
        }

        // Taken in command-line order, so when an ID is given twice the last value stands.
        for (auto& setting : options.settings)
        {
            auto* parameter = processor.parameters.getParameter (setting.id);

            if (parameter == nullptr)
                return fail (exitUsageError, "unknown parameter ID \"" + setting.id + "\"");

            processor.presets.setParameterValue (*parameter, setting.value);
        }

        return true;
    }

    // Opens the temporary file and its writer before the slow work, so that an unsuitable format
    // or an unwritable folder is reported at once rather than after processing.
    bool openOutput()
    {
        auto* format = files.formatForOutput (options.output);

        if (format == nullptr)
            return fail (exitUsageError, "OUTPUT must end in .wav, .aif, .aiff or .flac");

        report.outputBits = AudioFiles::outputBitDepth (*format, options.bits, (int) input->bitsPerSample,
                                                        input->usesFloatingPointData);
        // OutputBits has no 32-bit integer choice, so a depth of 32 means float.
        report.outputIsFloat = report.outputBits == 32;

        // A single run cleans up after an earlier one that was killed; a batch does it once for
        // all its folders.
        if (! options.isBatch())
            TemporaryOutput::removeLeftovers (options.output.getParentDirectory());

        outputTemp = std::make_unique<TemporaryOutput> (options.output, options.outputBytes);

        if (! outputTemp->isOpen())
            return fail (exitFileError, "cannot write OUTPUT " + options.output.getFullPathName() + ": "
                                            + outputTemp->openError());

        auto stream = std::make_unique<juce::FileOutputStream> (outputTemp->getFile());

        if (stream->failedToOpen())
            return fail (exitFileError, "cannot write OUTPUT " + options.output.getFullPathName() + ": "
                                            + stream->getStatus().getErrorMessage());

        // Rate and channel count are copied from the input; only the sample format can differ.
        writer = AudioFiles::createWriter (*format, std::move (stream), input->sampleRate,
                                           (int) input->numChannels, report.outputBits);

        if (writer == nullptr)
            return fail (exitFileError, "cannot write OUTPUT " + options.output.getFullPathName()
                                            + " as " + format->getFormatName() + " with "
                                            + AudioFiles::describeBits (report.outputBits, report.outputIsFloat)
                                            + " samples at " + juce::String (input->sampleRate) + " Hz");

        // Used for the progress total only. At 48000 Hz a 30 s source learned from 5 s has 1200000
        // samples left, cut to the 96000 that make 2 s; learned from 29 s it has 48000. The lower
        // limit covers a start that rounds up to the end of the file.
        if (options.learns())
        {
            auto& source = options.learn ? *input : *learnSource;
            const auto start = (juce::int64) std::llround (options.learnAt * source.sampleRate);
            learnSamples = std::clamp (source.lengthInSamples - start, (juce::int64) 0, (juce::int64) std::ceil (2.0 * source.sampleRate));
        }

        workTotal = std::max ((juce::int64) 1, learnSamples + report.lengthInSamples);
        return true;
    }

    //==============================================================================
    bool setChannels (int numChannels)
    {
        // Any count but 1 asks for stereo. learnPrint and processInput each call this before
        // preparing, since the learning source and the input may have different channel counts.
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);

        if (! processor.setBusesLayout (layout))
            return fail (exitFileError, "the processor does not accept " + juce::String (numChannels) + " channels");

        return true;
    }

    // Reads block by block from the start; missing samples past the end are silence.
    bool readBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& block,
                    juce::int64 position, int numSamples, int& samplesFromFile)
    {
        // With 1000 samples in the file, a block of 256 at position 900 gets 100 from the file and
        // 156 of silence. A position past the end gives a negative difference, limited to 0, so
        // the whole block is silent; processInput relies on this to feed the tail.
        samplesFromFile = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples,
                                              reader.lengthInSamples - position);

        if (samplesFromFile < numSamples)
            block.clear (samplesFromFile, numSamples - samplesFromFile);

        // The last two arguments ask for the left and right channels; the right one is wanted only
        // if the block has a place for it.
        if (samplesFromFile > 0
            && ! reader.read (&block, 0, samplesFromFile, position, true, block.getNumChannels() > 1))
            return false;

        return true; // the engine itself repairs non-finite and absurdly large samples
    }

    // Plays the learning source through the processor until the engine has its print, has refused,
    // or the source runs out. The processed audio is discarded.
    bool learnPrint()
    {
        if (! options.learns())
            return true;

        auto& source = options.learn ? *input : *learnSource;
        const auto& sourceFile = options.learn ? options.input : options.learnFrom;
        const int blockSize = std::max (1, options.blockSize);

        if (! setChannels ((int) source.numChannels))
            return false;

        // The print is learned on this file's own grid; it travels in its 128-point form, which
        // does not depend on the sample rate, so the input may have another rate.
        processor.prepareToPlay (source.sampleRate, blockSize);
        processor.engine.requestLearn();

        // The same rounding as in openOutput, so that the progress total agrees with the position
        // learning starts from.
        const juce::int64 start = (juce::int64) std::llround (options.learnAt * source.sampleRate);
        const auto stretch = options.learnAt > 0.0 ? "the 2 s from " + secondsText (options.learnAt) : juce::String ("the first 2 s");
        juce::AudioBuffer<float> block ((int) source.numChannels, blockSize);
        juce::int64 position = start;
        bool finished = false;
        voicecheck::Recorder heard ((int) std::ceil (2.5 * source.sampleRate));

        while (! finished && position < source.lengthInSamples)
        {
            if (cancelled())
                return fail (exitInterrupted, "interrupted");

            const int numSamples = (int) std::min ((juce::int64) blockSize, source.lengthInSamples - position);
            // Refers to the memory of block without copying, so a shorter last block needs no new
            // allocation.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
            int fromFile = 0;

            if (! readBlock (source, view, position, numSamples, fromFile))
                return fail (exitFileError, "cannot read " + sourceFile.getFullPathName() + " (read error)");

            // Must come before processBlock, which overwrites the view with its output. The
            // pending request is tested too, so that audio is recorded before isLearning() turns
            // true. Only the first channel is kept.
            if (processor.engine.isLearning() || processor.engine.learnRequestPending())
                heard.append (view.getReadPointer (0), numSamples);

            processor.processBlock (view, midi);
            position += numSamples;
            // position has already moved on, so numSamples is taken off again to get what came
            // before this block. With 96000 samples to learn and blocks of 1024, 93 blocks make
            // 95232, the next adds only 768, and further ones add 0.
            advance (std::min ((juce::int64) numSamples, std::max ((juce::int64) 0, learnSamples - (position - start - numSamples))));

            // Not learning is not enough by itself, as the request may still be pending; the
            // progress or a refusal shows that it has ended.
            finished = ! processor.engine.isLearning()
                       && (processor.engine.learnProgress.load() >= 1.0f || processor.engine.learnWasRefused());
        }

        // The loop ended because the source did, before the engine had a result.
        if (! finished)
            return fail (exitFileError, sourceFile.getFullPathName() + " is too short to learn a noise print from"
                                            + (options.learnAt > 0.0 ? " " + secondsText (options.learnAt) + " on" : juce::String())
                                            + ": it has " + secondsText ((double) source.lengthInSamples / source.sampleRate)
                                            + ", learning needs 2 s");

        // A silent stretch would make a print that removes nothing; the engine refuses it.
        if (processor.engine.learnWasRefused())
            return fail (exitFileError, (options.hasLearnFrom() ? "--learn-from " + sourceFile.getFileName() + ": " : juce::String())
                                            + stretch + " are silent; nothing to learn from");

        // The print is kept as the window keeps it, with the same warning.
        if (voicecheck::analyse (heard.get().data(), (int) heard.get().size(), source.sampleRate).voiceHeard)
            report.warnings.add ((options.hasLearnFrom() ? "--learn-from " + sourceFile.getFileName() + ": " : juce::String())
                                 + stretch + " hold a voice: the learned print takes part of the voice away with "
                                             "the noise; learn from a stretch without speech (--learn-at SECONDS)");

        // Tells processInput to carry the print over when it prepares the processor again.
        report.printLearned = true;
        report.printSource = "learned from " + sourceFile.getFileName()
                             + (source.sampleRate != input->sampleRate ? " at " + juce::String (source.sampleRate) + " Hz" : juce::String());
        return true;
    }

    // Runs the whole input through the processor into the temporary file, gathers the report's
    // figures on the way, then closes the file and checks it. OUTPUT has exactly as many samples
    // as INPUT, with or without latency compensation.
    bool processInput()
    {
        const int blockSize = std::max (1, options.blockSize);
        const int numChannels = (int) input->numChannels;

        if (! setChannels (numChannels))
            return false;

        // Preparing after every setting is in place gives the quality mode, and so the latency,
        // that the blocks below will keep: prepareToPlay and processBlock read the same value.
        processor.prepareToPlay (input->sampleRate, blockSize);

        // prepare rebuilds the engine's buffers for this rate; the learned print is carried over
        // from its rate-independent form at the first block.
        if (noiseprint::Points learned; report.printLearned && processor.engine.copyPrint (learned))
            processor.engine.loadPrint (learned);

        auto& engine = processor.engine;
        // The latency used below is taken from the engine, so a mode other than the requested one
        // would misalign the output; the run stops instead.
        const auto requestedMode = processor.requestedMode();

        if (engine.qualityMode() != requestedMode)
            return fail (exitFileError, "internal error: the engine did not take the requested latency mode");

        const int latency = engine.frameSize();
        report.latencySamples = latency;
        report.latencyCompensated = ! options.keepLatency;
        report.qualityName = engine.qualityMode() == QualityMode::Studio ? "STUDIO" : "LIVE";

        // Aligned output: feed `latency` samples of silence after the input and drop the first
        // `latency` output samples, so output sample i belongs to input sample i.
        const juce::int64 length = input->lengthInSamples;
        // With a length of 48000 and a latency of 2048, 50048 samples are fed, 2048 dropped and
        // 48000 written. With --keep-latency 48000 are fed and all are written, delay included.
        const juce::int64 dropTotal = options.keepLatency ? 0 : latency;
        const juce::int64 feedTotal = length + dropTotal;
        juce::int64 fed = 0, dropped = 0, written = 0;
        double noiseRemovedSum = 0.0;
        // Learning may already have repaired samples, perhaps from another file; the difference
        // taken at the end leaves those out.
        const auto repairedBefore = engine.repairedSamples.load();

        // The largest multiple of blockSize within chunkSamples, so that blocks are cut short only
        // at the end of the feed: 1024 gives 65536 and 1000 gives 65000. A blockSize of 100000
        // would give 0, and max makes the chunk one block.
        const int chunk = std::max (blockSize, chunkSamples / blockSize * blockSize);
        juce::AudioBuffer<float> block (numChannels, chunk);

        while (fed < feedTotal)
        {
            if (cancelled())
                return fail (exitInterrupted, "interrupted");

            const int numSamples = (int) std::min ((juce::int64) chunk, feedTotal - fed);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, numSamples);
            int fromFile = 0;

            // Once fed passes the end of the input this delivers the silence that pushes the last
            // samples out of the engine.
            if (! readBlock (*input, view, fed, numSamples, fromFile))
                return fail (exitFileError, "cannot read INPUT " + options.input.getFullPathName() + " (read error)");

            // Asked after each read, because missing data may show only when reading reaches it.
            if (files.sawTruncatedData() && ! options.allowTruncated)
                return fail (exitFileError, "INPUT " + options.input.getFullPathName() + " is truncated: its audio data"
                                                                                         " ends before its header says (--allow-truncated renders it with the rest"
                                                                                         " as silence)");

            // part refers to the same memory as view, so the chunk is processed in place and can
            // be written straight afterwards.
            for (int start = 0; start < numSamples; start += blockSize)
            {
                const int partLength = std::min (blockSize, numSamples - start);
                juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), numChannels, start, partLength);
                processor.processBlock (part, midi);

                // A non-finite figure from the engine must not turn the whole mean into nan.
                if (const auto removed = engine.noiseRemovedDb.load(); std::isfinite (removed))
                    noiseRemovedSum += (double) removed * std::clamp (fromFile - start, 0, partLength);
            }

            fed += numSamples;
            // Drops the latency from the front, over several chunks if it is longer than one. With
            // a latency of 2048 a first chunk of 65536 skips 2048 and keeps 63488; from then on
            // skip is 0.
            const int skip = (int) std::min ((juce::int64) numSamples, dropTotal - dropped);
            dropped += skip;
            const int keep = (int) std::min ((juce::int64) (numSamples - skip), length - written);

            if (keep > 0)
                measureOutput (view, skip, keep, report);

            if (keep > 0 && ! writer->writeFromAudioSampleBuffer (view, skip, keep))
                return fail (exitFileError, "cannot write OUTPUT " + options.output.getFullPathName()
                                                + " (disk full or write error)");

            written += keep;
            // Counts file samples only, so the total matches the input length that went into
            // workTotal.
            advance (fromFile);
        }

        writer.reset(); // flushes and finishes the header

        // The last flush happens in the writer's destructor, which cannot report a failure, so
        // the file is read back: a full disk must not pass for a finished OUTPUT.
        juce::String error;
        const auto check = files.openForReading (outputTemp->getFile(), error);

        if (check == nullptr || check->lengthInSamples != length || (int) check->numChannels != numChannels)
            return fail (exitFileError, "cannot write OUTPUT " + options.output.getFullPathName()
                                            + " (the written file is incomplete; disk full?)");

        if (files.sawTruncatedData() && report.warnings.isEmpty())
            report.warnings.add ("INPUT " + options.input.getFullPathName() + " is truncated: its audio data ends"
                                                                              " before its header says; the missing part is rendered as silence");

        // An empty input has no mean and reports 0 rather than dividing by zero.
        report.meanNoiseRemovedDb = length > 0 ? (float) (noiseRemovedSum / (double) length) : 0.0f;
        report.meanNoiseRemovedDb = std::isfinite (report.meanNoiseRemovedDb) ? report.meanNoiseRemovedDb : 0.0f;
        report.nonFiniteSamples = engine.repairedSamples.load() - repairedBefore;

        // learnPrint has filled in printSource if it learned a print, so this text is left for a
        // print the engine already had.
        if (report.printSource.isEmpty() && engine.hasPrint())
            report.printSource = "print from the state";

        // Waits until the loop is done, as the peak and count are final only then.
        if (report.outputPeak > 1.0f)
            report.warnings.add (loudnessWarning (options, report));

        return true;
    }

    bool writeSavedState()
    {
        if (! options.hasSaveState())
            return true;

        juce::MemoryBlock state;
        // Asked for after processing, so the state is that of the processor with the preset, the
        // --set values and any learning applied.
        processor.getStateInformation (state);

        // Before OUTPUT replaces anything: a full disk stops the run with both old files intact.
        juce::String error;

        if (! writeFileAtomically (options.saveState, state.getData(), state.getSize(), error))
            return fail (exitFileError, "--save-state " + options.saveState.getFullPathName() + " " + error);

        return true;
    }

    // The last step that can fail: after it run() only works out the timing, so a successful
    // report means that OUTPUT is in place.
    bool commit()
    {
        juce::String reason;

        if (! outputTemp->commit (reason))
            return fail (exitFileError, "cannot write OUTPUT " + options.output.getFullPathName()
                                            + " (" + reason + ")");

        return true;
    }
};
}

RenderReport renderFile (const RenderOptions& options, const ProgressCallback& progress,
                         const std::atomic<bool>* cancel)
{
    // Each call builds a new job, so no processor state passes from one file to the next. The job
    // holds its processor by value; allocating it here keeps it off the stack.
    auto job = std::make_unique<RenderJob> (options, progress, cancel);
    return job->run();
}

// Meant for the report of a finished render, since it divides by the sample rate. The parts about
// repaired samples and the peak appear only when there is something to tell.
juce::String summaryLine (const RenderOptions& options, const RenderReport& report)
{
    juce::String line;
    line << (options.inputName.isNotEmpty() ? options.inputName : options.input.getFileName()) << " -> "
         << (options.outputName.isNotEmpty() ? options.outputName : options.output.getFileName())
         << " (" << AudioFiles::describeBits (report.outputBits, report.outputIsFloat) << ")"
         << ", " << juce::String (report.sampleRate, 0) << " Hz"
         << ", " << (report.numChannels == 1 ? "mono" : "stereo")
         << ", " << secondsText ((double) report.lengthInSamples / report.sampleRate)
         << ", " << report.qualityName << " (latency " << report.latencySamples << " samples "
         << (report.latencyCompensated ? "compensated" : "kept") << ")"
         << ", " << (report.printSource.isNotEmpty() ? report.printSource : juce::String ("no noise print"))
         << ", noise removed " << juce::String (report.meanNoiseRemovedDb, 1) << " dB";

    if (report.nonFiniteSamples > 0)
        line << ", " << report.nonFiniteSamples << " samples repaired (non-finite or beyond 1000x full scale)";

    // The same limit as for the loudness warning, so the two appear together.
    if (report.outputPeak > 1.0f)
        line << ", peak " << peakText (report.outputPeak) << ", " << report.clippedSamples
             << (report.outputIsFloat ? " samples beyond full scale (kept: float)" : " samples clipped");

    line << ", " << juce::String (report.speed, 1) << "x real time";
    return line;
}
}
