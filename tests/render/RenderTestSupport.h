#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/EngineProbe.h"
#include "processor/VelnProcessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace rendertest
{
/** A fresh folder per test, removed afterwards; uniquely named because tests run in parallel. */
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("veln-render-test-" + juce::Uuid().toDashedString()))
    {
        folder.createDirectory();
    }

    // Links are not followed (a test's link back up must not make this recurse for ever), and
    // a folder a test made unwritable is opened up first.
    ~ScratchFolder()
    {
        std::error_code code;
        const std::filesystem::path top (folder.getFullPathName().toStdString());

        for (auto it = std::filesystem::recursive_directory_iterator (top, code);
             ! code && it != std::filesystem::recursive_directory_iterator(); it.increment (code))
            if (it->is_directory (code) && ! it->is_symlink (code))
                std::filesystem::permissions (it->path(), std::filesystem::perms::owner_all,
                                              std::filesystem::perm_options::add, code);

        std::filesystem::permissions (top, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, code);
        std::filesystem::remove_all (top, code);
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Names of everything inside, hidden files included, sorted. */
    juce::StringArray contents() const
    {
        juce::StringArray names;

        // The false keeps the search to the top level, so the contents of subfolders are not
        // listed.
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());

        // Case-sensitive order, so upper-case names come before lower-case ones.
        names.sort (false);
        return names;
    }

    juce::File folder;
};

/** Writes a buffer to .wav, .aif(f) or .flac at the given bit depth (32 = float, WAV only). */
inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                        int bits = 32)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto ext = file.getFileExtension().toLowerCase();

    if (ext == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (ext == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::AiffAudioFormat>();

    file.deleteFile();
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream, sampleRate,
                                                                              (unsigned int) buffer.getNumChannels(),
                                                                              bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

struct AudioFile
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    int bits = 0;
    bool isFloat = false;
    juce::String formatName;
};

// A file that cannot be opened gives the defaults: sample rate 0 and an empty buffer, which
// maxDifference reports as infinity against real audio.
inline AudioFile readAudio (const juce::File& file)
{
    juce::AudioFormatManager manager;
    manager.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
    AudioFile result;

    if (reader == nullptr)
        return result;

    result.sampleRate = reader->sampleRate;
    result.bits = (int) reader->bitsPerSample;
    result.isFloat = reader->usesFloatingPointData;
    result.formatName = reader->getFormatName();
    result.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

/** Steady Gaussian noise, and a voice-like signal on top of it in bursts after `quietSeconds`. */
inline juce::AudioBuffer<float> noisyVoice (double sampleRate, double seconds, int channels,
                                            float noiseSigma, double quietSeconds, unsigned seed = 7)
{
    // The cast drops any fraction of a sample. A test that needs an exact count asks for slightly
    // more and trims it.
    const int length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, length);
    // One generator runs through the channels in turn, so their noise differs while the voice is
    // the same in each. A fixed seed repeats the signal from call to call.
    std::mt19937 random (seed);
    std::normal_distribution<float> gauss (0.0f, noiseSigma);

    for (int c = 0; c < channels; ++c)
    {
        auto* x = buffer.getWritePointer (c);

        for (int i = 0; i < length; ++i)
        {
            const double t = i / sampleRate;
            float voice = 0.0f;

            // Half-second "words" every second, a few harmonics of a gliding pitch.
            if (t >= quietSeconds && std::fmod (t - quietSeconds, 1.0) < 0.5)
            {
                // The pitch swings between 110 and 170 Hz.
                const double f0 = 140.0 + 30.0 * std::sin (t * 3.0);

                // Amplitudes fall as 0.08, 0.04, 0.027 and so on; all six add up to at most 0.196,
                // which leaves ample headroom for the noise.
                for (int h = 1; h <= 6; ++h)
                    voice += (float) (0.08 / h * std::sin (2.0 * juce::MathConstants<double>::pi * f0 * h * t));
            }

            x[i] = voice + gauss (random);
        }
    }

    return buffer;
}

/** Runs the built executable; returns its exit status, with stdout and stderr in output. */
inline int runRenderer (const juce::StringArray& arguments, juce::String& output)
{
    juce::StringArray command { VELN_RENDER_EXE };
    command.addArray (arguments);

    juce::ChildProcess process;

    // Negative results are the helper's own: -1 when the process could not start, -2 when it did
    // not finish in time.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    // Reading comes before waiting: it empties the pipe, which could otherwise fill up and block
    // the child.
    output = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (120000))
        return -2;

    return (int) process.getExitCode();
}

/** The reference for what the renderer must produce: the same processor, settings applied by the
    caller, prepared afterwards, the whole input plus one frame of silence as one block, and the
    first frame of output dropped. */
inline juce::AudioBuffer<float> processAligned (VelnProcessor& processor, const juce::AudioBuffer<float>& input,
                                                double sampleRate)
{
    const int channels = input.getNumChannels();
    // Anything but one channel is treated as stereo, so the input must have one or two channels.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (processor.setBusesLayout (layout));

    processor.prepareToPlay (sampleRate, input.getNumSamples());
    // Serves both as the length of the added silence and as the offset of the final copy. With a
    // frame of 256 and 120000 input samples, work holds 120256 and the result is samples 256 to
    // 120255.
    const int latency = processor.engine.frameSize();

    juce::AudioBuffer<float> work (channels, input.getNumSamples() + latency);
    work.clear();

    for (int c = 0; c < channels; ++c)
        work.copyFrom (c, 0, input, c, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    processor.processBlock (work, midi);

    juce::AudioBuffer<float> out (channels, input.getNumSamples());

    for (int c = 0; c < channels; ++c)
        out.copyFrom (c, 0, work, c, latency, input.getNumSamples());

    return out;
}

/** Learns a print in-process from the start of `input`, as the renderer's --learn does. */
inline void learnInProcess (VelnProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate)
{
    const int channels = input.getNumChannels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (processor.setBusesLayout (layout));

    processor.prepareToPlay (sampleRate, input.getNumSamples());
    processor.engine.requestLearn();

    juce::AudioBuffer<float> work;
    work.makeCopyOf (input);
    juce::MidiBuffer midi;
    processor.processBlock (work, midi);
    EXPECT_FALSE (processor.engine.isLearning());
    EXPECT_TRUE (processor.engine.hasPrint());
}

// Takes the value in the parameter's own units, such as 31.0 for reduction, not a 0 to 1 position.
// An unknown id fails the test and changes nothing.
inline void setParameter (VelnProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    processor.presets.setParameterValue (*parameter, value);
}

/** Largest absolute sample difference; infinity when the shapes differ. */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float worst = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return worst;
}

// Pools the samples of all channels into one level. The stretch must lie inside the buffer and
// hold at least one sample.
inline double rms (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);

    return std::sqrt (sum / (double) (length * buffer.getNumChannels()));
}
}
