// The learn's voice check on real voices: espeak-ng speaking over steady noise made by sox, and
// the noise alone.
#include "engine/VoiceCheck.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;

    /** A temporary folder of the test's own, with the voices and noises made by espeak-ng and sox. */
    class VoiceCheckTest : public ::testing::Test
    {
    protected:
        // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does,
        // with folder left as a default File.
        void SetUp() override
        {
            if (! juce::File ("/usr/bin/espeak-ng").existsAsFile() || ! juce::File ("/usr/bin/sox").existsAsFile())
                GTEST_SKIP() << "espeak-ng and sox are needed (scripts/install-packages.sh installs them)";

            // createTempFile picks an unused name without creating anything, so the folder has to
            // be made in a second step.
            folder = juce::File::createTempFile ("veln-voice-check");
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override
        {
            // A skipped test never set folder, and the comparison keeps the recursive delete away
            // from an empty path.
            if (folder != juce::File())
                folder.deleteRecursively();
        }

        // True when the program started, ended within 30 seconds and returned 0. The order
        // matters: the exit code means something once the process has finished. Flags 0 ask for
        // neither stdout nor stderr.
        static bool run (const juce::StringArray& args)
        {
            juce::ChildProcess child;
            return child.start (args, 0) && child.waitForProcessToFinish (30000) && child.getExitCode() == 0;
        }

        /** Mono float samples at 48 kHz of what sox makes from the given input arguments. */
        std::vector<float> soxSamples (juce::StringArray input, const juce::StringArray& effects = {})
        {
            // A fresh name for each call, so that several results can lie in the test's folder
            // without one overwriting another.
            const auto raw = folder.getNonexistentChildFile ("out", ".f32");
            // -R: sox's noise from a fixed seed, so each run checks the same noise.
            juce::StringArray args { "sox", "-R" };
            // sox reads its arguments by position: global options, input, output format and file,
            // then the effects.
            args.addArray (input);
            args.addArray ({ "-t", "raw", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", raw.getFullPathName() });
            args.addArray (effects);
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
            // has to return one. After a failure the caller gets whatever could be read, possibly
            // an empty vector.
            EXPECT_TRUE (run (args)) << args.joinIntoString (" ");

            juce::MemoryBlock bytes;
            raw.loadFileAsData (bytes);
            // Four bytes make one sample, so a 384000-byte file gives 96000 samples, which are two
            // seconds at 48 kHz.
            std::vector<float> samples (bytes.getSize() / sizeof (float));
            std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
            return samples;
        }

        std::vector<float> voice (const char* name)
        {
            const auto wav = folder.getChildFile (juce::String (name) + ".wav");
            EXPECT_TRUE (run ({ "espeak-ng", "-v", name, "-s", "150", "-w", wav.getFullPathName(),
                                "The quick brown fox jumps over the lazy dog while we talk about noise" }));
            auto samples = soxSamples ({ wav.getFullPathName() });
            // Two seconds from 0.3 s on: into the speech.
            const auto from = (size_t) (0.3 * rate);
            EXPECT_GE (samples.size(), from + (size_t) (2.0 * rate)) << name;
            // Pads with zeros when the recording is too short. The check above reports the failure
            // but does not stop, and the range below would otherwise run past the end: it covers
            // samples 14400 to 110400.
            samples.resize (std::max (samples.size(), from + (size_t) (2.0 * rate)));
            return { samples.begin() + (std::ptrdiff_t) from, samples.begin() + (std::ptrdiff_t) (from + (size_t) (2.0 * rate)) };
        }

        // Two seconds of the named noise, as long as what voice() returns, so the two can be added
        // sample by sample.
        std::vector<float> noise (const char* kind)
        {
            const juce::String k (kind);

            if (k == "fan")
                return soxSamples ({ "-n", "-r", "48000", "-c", "1" }, { "synth", "2", "pinknoise", "vol", "0.08", "lowpass", "2000" });

            if (k == "hum")
                return soxSamples ({ "-n", "-r", "48000", "-c", "1" }, { "synth", "2", "sine", "120", "vol", "0.05" });

            // The remaining kinds are completed to sox's synth names: "white" becomes
            // "whitenoise", "pink" becomes "pinknoise" and "brown" becomes "brownnoise".
            return soxSamples ({ "-n", "-r", "48000", "-c", "1" }, { "synth", "2", k + "noise", "vol", "0.1" });
        }

        static double rms (const std::vector<float>& x)
        {
            double sum = 0.0;

            for (auto v : x)
                sum += (double) v * v;

            // The divisor is at least 1, so an empty vector gives 0 instead of a division by zero.
            return std::sqrt (sum / (double) juce::jmax ((size_t) 1, x.size()));
        }

        static voicecheck::Result check (const std::vector<float>& x)
        {
            return voicecheck::analyse (x.data(), (int) x.size(), rate);
        }

        juce::File folder;
    };

    const char* const noises[] = { "white", "pink", "brown", "fan", "hum" };
    const char* const voices[] = { "en", "en-us", "de", "fr" };
} // namespace

TEST_F (VoiceCheckTest, SteadyNoiseAloneIsNoVoice)
{
    for (const auto* kind : noises)
    {
        const auto n = noise (kind);
        // Asks for 91200 samples where two seconds would be 96000. It catches a sox run that gave
        // nothing, which would otherwise pass as "no voice".
        ASSERT_GE (n.size(), (size_t) (1.9 * rate)) << kind;
        const auto r = check (n);
        EXPECT_FALSE (r.voiceHeard) << kind << ": spread " << r.levelSpreadDb << " dB, risen " << r.riseShare;

        // Well inside the limits, not at their edge.
        EXPECT_LT (r.levelSpreadDb, 0.75f * voicecheck::voiceLevelSpreadDb) << kind;
        EXPECT_LT (r.riseShare, 0.5f * voicecheck::voiceRiseShare) << kind;
    }
}

// Mixes four voices with five noises at two levels, 40 mixes in all. The verdict is an EXPECT, so
// one missed mix does not hide the others.
TEST_F (VoiceCheckTest, AVoiceAsLoudAsTheNoiseOrLouderIsHeard)
{
    for (const auto* name : voices)
    {
        const auto v = voice (name);

        for (const auto* kind : noises)
        {
            const auto n = noise (kind);
            // The mixing loop indexes both vectors with the noise's length, so unequal lengths
            // must end the test here.
            ASSERT_EQ (n.size(), v.size()) << kind;

            for (const double snrDb : { 0.0, 10.0 })
            {
                // The RMS ratio brings the voice to the noise's level and the power of ten raises
                // it by snrDb. With noise at 0.05 and voice at 0.1 the gain is 0.5 for 0 dB and
                // about 1.58 for 10 dB.
                const auto gain = (float) (rms (n) / rms (v) * std::pow (10.0, snrDb / 20.0));
                std::vector<float> mixed (n.size());

                for (size_t i = 0; i < mixed.size(); ++i)
                    mixed[i] = n[i] + gain * v[i];

                const auto r = check (mixed);
                EXPECT_TRUE (r.voiceHeard) << name << " over " << kind << " at " << snrDb << " dB: spread "
                                           << r.levelSpreadDb << " dB, risen " << r.riseShare;
            }
        }
    }
}

TEST_F (VoiceCheckTest, TooShortOrSilentTellsNothing)
{
    std::vector<float> silence ((size_t) (2.0 * rate), 0.0f);
    EXPECT_FALSE (check (silence).voiceHeard);
    // 4000 samples are about 83 ms, the too-short case. The next line covers no buffer at all,
    // with a count of 0.
    EXPECT_FALSE (voicecheck::analyse (silence.data(), 4000, rate).voiceHeard);
    EXPECT_FALSE (voicecheck::analyse (nullptr, 0, rate).voiceHeard);

    // Two blocks of 64 offer 128 samples to a recorder made for 100, so the second append crosses
    // the limit and the size must stop at 100.
    voicecheck::Recorder recorder (100);
    const float block[64] = {};
    recorder.append (block, 64);
    recorder.append (block, 64);
    EXPECT_EQ (recorder.get().size(), 100u);
    recorder.clear();
    EXPECT_TRUE (recorder.get().empty());
}
