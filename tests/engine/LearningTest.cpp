/*
 * Drives the engine one frame at a time to check how a noise print is learned, loaded, cleared and
 * carried over to another frequency grid. A print exists in two forms: 128 points, which are
 * published for saving and handed back on a restore, and one value per bin, which the processing
 * uses; toPoints() and toBins() convert between them. Learn, load and clear are requests that a
 * later block takes up, so the tests raise one, run frames and then look at the state through the
 * probe. A load or clear also needs the print lock and waits while it is held.
 */
#include "engine/EngineProbe.h"
#include "engine/NoisePrint.h"
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace
{
    using namespace enginetest;

    // An engine fed block by block, one hop per block, so that every block is exactly one frame.
    struct Learner
    {
        Learner (double rate = 48000.0, QualityMode mode = QualityMode::Live, int channels = 2)
        {
            engine.prepare (rate, channels, mode);
        }

        int hop() { return probe.hopSize(); }

        void frames (int count, float noiseAmplitude = 0.0f)
        {
            for (int f = 0; f < count; ++f)
            {
                // Read again for each frame, because a quality switch in the middle of a test
                // changes the hop.
                const int len = hop();
                // A new seed per frame gives independent noise; repeating one block would average
                // the same spectrum over and over instead of approaching the variance.
                auto x = noiseAmplitude > 0.0f ? whiteNoise (len, noiseAmplitude, seed++) : std::vector<float> ((size_t) len, 0.0f);
                processBlock (engine, buffer, x.data(), len);
            }
        }

        // Hands a print over as a state restore does; one of another size, as only a faulty
        // caller could.
        void publish (const std::vector<float>& values)
        {
            noiseprint::Points points;

            // Points has a fixed size of 128, so a vector of that length can go through
            // loadPrint(), while any other length has to be planted behind the interface, values
            // first and request second.
            if (values.size() == points.size())
            {
                std::copy (values.begin(), values.end(), points.begin());
                engine.loadPrint (points);
                return;
            }

            probe.setPublishedPrint (values);
            probe.requestPrintLoad();
        }

        std::vector<float> published()
        {
            return probe.publishedPrint();
        }

        SuppressionEngine engine;
        // Has to stay below engine, since members are built in the order of declaration and the
        // probe is made from the engine.
        EngineProbe probe { engine };
        juce::AudioBuffer<float> buffer { 2, 128 };
        juce::int64 seed = 100;
    };

    // target is the number of whole hops in two seconds. At 48 kHz 96000 / 128 = 750 in Live and
    // 96000 / 256 = 375 in Studio; at 44.1 kHz 88200 / 128 = 689.06, which is cut to 689.
    struct TargetCase
    {
        double rate;
        QualityMode mode;
        int target;
    };

    class LearnLength : public ::testing::TestWithParam<TargetCase>
    {};

    TEST_P (LearnLength, TwoSecondsOfFrames)
    {
        const auto c = GetParam();
        Learner l (c.rate, c.mode);
        l.engine.requestLearn();

        // Stops one frame short of the target: up to there the progress is f / target and nothing
        // of the unfinished print may show.
        for (int f = 1; f < c.target; ++f)
        {
            l.frames (1, 0.01f);
            ASSERT_TRUE (l.engine.isLearning());
            ASSERT_FALSE (l.probe.printValid());
            ASSERT_NEAR (l.engine.learnProgress.load(), (float) f / (float) c.target, 1.0e-6f) << f;
        }

        EXPECT_FALSE (l.engine.hasPrint());
        EXPECT_TRUE (l.published().empty());
        EXPECT_FALSE (l.engine.learnRequestPending());

        // The last frame switches everything over at once: the print becomes valid, is published
        // and the learn ends.
        l.frames (1, 0.01f);
        EXPECT_TRUE (l.probe.printValid());
        EXPECT_TRUE (l.engine.hasPrint());
        EXPECT_FALSE (l.engine.isLearning());
        EXPECT_EQ (l.engine.learnProgress.load(), 1.0f);
        // The published form has 128 points whatever the number of bins, which is what lets it
        // move between sample rates and quality modes.
        EXPECT_EQ (l.published().size(), 128u);
    }

    INSTANTIATE_TEST_SUITE_P (Rates, LearnLength,
                              ::testing::Values (TargetCase { 48000.0, QualityMode::Live, 750 },
                                                 TargetCase { 48000.0, QualityMode::Studio, 375 },
                                                 TargetCase { 44100.0, QualityMode::Live, 689 }));

    TEST (Learning, WhiteNoisePrintIsHalfTheVariance)
    {
        Learner l;
        // The filter would take energy out of the lowest frequencies, and the print is to be
        // compared with that of flat noise.
        l.engine.params.humCut = false;
        l.engine.requestLearn();
        l.frames (750, 0.1f);
        ASSERT_TRUE (l.probe.printValid());

        const auto& print = l.probe.noisePrint();
        // Averages 230 inner bins, leaving out those near the two ends of the spectrum.
        const double mean = std::accumulate (print.begin() + 10, print.begin() + 240, 0.0) / 230.0;
        // Uniform noise in -a..a has the variance a^2 / 3, here 0.01 / 3 = 0.00333, and the print
        // holds half of that, 0.00167.
        const double expected = (0.1 * 0.1 / 3.0) / 2.0;
        EXPECT_NEAR (mean / expected, 1.0, 0.03);

        // The tracker starts from the print.
        for (int k = 0; k < l.probe.numBins(); ++k)
            ASSERT_EQ (l.probe.autoNoise()[(size_t) k], print[(size_t) k]);
    }

    // A learn over silence or a muted input would replace a good print with the floor: it is
    // refused, says so, and what was there stays.
    struct SilentLearnCase
    {
        // When set, a good print is learned first, so the test can tell "kept" apart from "none".
        bool printBefore;
        float amplitude; // uniform noise amplitude of the learned stretch; 0 is digital silence
        bool refused;
    };

    class SilentLearn : public ::testing::TestWithParam<SilentLearnCase>
    {};

    TEST_P (SilentLearn, RefusedBelowTheFloorWithThePreviousPrintKept)
    {
        const auto c = GetParam();
        Learner l;
        l.engine.params.humCut = false;

        if (c.printBefore)
        {
            l.engine.requestLearn();
            l.frames (750, 0.01f);
            ASSERT_TRUE (l.engine.hasPrint());
        }

        // Copies, not references, since the second learn may change the print they are compared
        // with.
        const auto printBefore = l.probe.noisePrint();
        const auto publishedBefore = l.published();

        l.engine.requestLearn();
        l.frames (750, c.amplitude);

        EXPECT_FALSE (l.engine.isLearning());
        EXPECT_EQ (l.engine.learnWasRefused(), c.refused);

        if (c.refused)
        {
            // A refused learn goes back to 0, so progress alone tells it from a finished one,
            // which stays at 1.
            EXPECT_EQ (l.engine.learnProgress.load(), 0.0f);
            EXPECT_EQ (l.probe.printValid(), c.printBefore);
            EXPECT_EQ (l.engine.hasPrint(), c.printBefore);
            EXPECT_EQ (l.probe.noisePrint(), printBefore);
            EXPECT_EQ (l.published(), publishedBefore);
        }
        else
        {
            EXPECT_EQ (l.engine.learnProgress.load(), 1.0f);
            EXPECT_TRUE (l.probe.printValid());
            // Holds without an earlier print as well: what was published then was empty and now
            // has 128 points.
            EXPECT_NE (l.published(), publishedBefore);
        }

        // The next learn starts with the flag cleared.
        l.engine.requestLearn();
        l.frames (1, 0.01f);
        EXPECT_FALSE (l.engine.learnWasRefused());
    }

    // Uniform noise of amplitude a has the level 10 log10 (a^2 / 3) dBFS: 1.7e-6 is -120 dBFS.
    INSTANTIATE_TEST_SUITE_P (Levels, SilentLearn, ::testing::Values (SilentLearnCase { false, 0.0f, true }, SilentLearnCase { true, 0.0f, true }, SilentLearnCase { true, 0.5e-6f, true }, // -130 dBFS
                                                                      SilentLearnCase { true, 6.0e-6f, false },                                                                             // -109 dBFS
                                                                      SilentLearnCase { false, 6.0e-6f, false }));

    // Stored prints are floored like learned ones; a print that is all floor is no print.
    TEST (Learning, LoadedZerosAreFlooredAndAnAllFloorPrintIsNone)
    {
        Learner l;
        // Three unusable values, a zero, a negative and a NaN, among good ones: each must come out
        // as the floor of 1e-12 while the fourth point is left as it was.
        std::vector<float> values (128, 1.0e-6f);
        values[0] = 0.0f;
        values[1] = -1.0f;
        values[2] = std::numeric_limits<float>::quiet_NaN();
        l.publish (values);
        l.frames (1);
        ASSERT_TRUE (l.engine.hasPrint());
        EXPECT_EQ (l.probe.printPoints()[0], 1.0e-12f);
        EXPECT_EQ (l.probe.printPoints()[1], 1.0e-12f);
        EXPECT_EQ (l.probe.printPoints()[2], 1.0e-12f);
        EXPECT_EQ (l.probe.printPoints()[3], 1.0e-6f);

        // Bins are interpolated from the floored points, so none of them may fall below the floor
        // either.
        for (int k = 0; k < l.probe.numBins(); ++k)
            ASSERT_GE (l.probe.noisePrint()[(size_t) k], 1.0e-12f) << k;

        // All zeros (what garbage text decodes to): no print, the request is done, the print in
        // use stays and is what a save writes.
        const auto inUse = l.probe.noisePrint();
        l.publish (std::vector<float> (128, 0.0f));
        l.frames (1);
        EXPECT_FALSE (l.engine.loadPrintPending());
        EXPECT_TRUE (l.engine.hasPrint());
        EXPECT_EQ (l.probe.noisePrint(), inUse);
        // publish() had put zeros in the published place, so this value shows that the engine
        // wrote the print in use back there.
        EXPECT_EQ (l.published()[5], 1.0e-6f);

        // Without a print before it, an all-floor print leaves none: AUTO runs unseeded.
        Learner fresh;
        // Exactly the floor rather than zero: a print counts as none by what remains after
        // flooring, not because it holds zeros.
        fresh.publish (std::vector<float> (128, 1.0e-12f));
        fresh.frames (1, 0.01f);
        EXPECT_FALSE (fresh.engine.loadPrintPending());
        EXPECT_FALSE (fresh.engine.hasPrint());
        EXPECT_FALSE (fresh.probe.printValid());
        EXPECT_TRUE (fresh.published().empty());
        // The tracker has counted just the one noise frame since its reset.
        EXPECT_EQ (fresh.probe.tracker().framesSinceReset, 1);
    }

    TEST (Learning, RequestWhileLearningRestarts)
    {
        Learner l;
        l.engine.params.humCut = false;
        l.engine.requestLearn();
        l.frames (300, 0.1f);
        l.engine.requestLearn();
        l.frames (1, 0.1f);
        // The count is 1, not 301: the second request threw away the 300 frames already gathered.
        EXPECT_EQ (l.probe.learnCount(), 1);
        EXPECT_NEAR (l.engine.learnProgress.load(), 1.0f / 750.0f, 1.0e-7f);
        // 1 + 748 = 749 frames since the restart, one short of the target, so the learn must still
        // be running.
        l.frames (748, 0.1f);
        EXPECT_TRUE (l.engine.isLearning());
        l.frames (1, 0.1f);
        EXPECT_FALSE (l.engine.isLearning());

        // The sums started afresh too: the print is the plain average of the last 750 frames.
        const auto& print = l.probe.noisePrint();
        const double mean = std::accumulate (print.begin() + 10, print.begin() + 240, 0.0) / 230.0;
        EXPECT_NEAR (mean / ((0.1 * 0.1 / 3.0) / 2.0), 1.0, 0.03);
    }

    TEST (Learning, OldPrintStaysInUseWhileRelearning)
    {
        Learner l;
        l.publish (std::vector<float> (128, 2.0e-5f));
        l.frames (1);
        l.engine.requestLearn();
        l.frames (400, 0.001f);
        EXPECT_TRUE (l.probe.printValid());
        EXPECT_NEAR (l.probe.noisePrint()[50], 2.0e-5f, 1.0e-10f);
        l.frames (350, 0.001f);
        // Noise of amplitude 0.001 gives a print near 1e-6 / 3 / 2 = 1.7e-7, well under this
        // limit, while the old print of 2e-5 is far above it. The 400 + 350 frames complete the
        // learn.
        EXPECT_LT (l.probe.noisePrint()[50], 1.0e-6f);
    }

    //==============================================================================
    struct GridCase
    {
        double rate;
        QualityMode mode;
    };

    class Grids : public ::testing::TestWithParam<GridCase>
    {};

    // A constant has the same value at every frequency, so interpolation must return it on any
    // grid and no bin, including those outside the range of the points, may be left unset. The
    // tolerance is one part in a million.
    TEST_P (Grids, ConstantPrintLoadsIntoEveryBin)
    {
        const auto c = GetParam();
        Learner l (c.rate, c.mode);
        l.publish (std::vector<float> (128, 3.5e-7f));
        l.frames (1);

        EXPECT_TRUE (l.probe.printValid());
        EXPECT_TRUE (l.engine.hasPrint());
        EXPECT_FALSE (l.engine.loadPrintPending());

        for (int k = 0; k < l.probe.numBins(); ++k)
            ASSERT_NEAR (l.probe.noisePrint()[(size_t) k], 3.5e-7f, 3.5e-13f) << k;
    }

    TEST_P (Grids, ConstantPrintSurvivesPublishThenLoad)
    {
        // A constant print on this grid gives constant points, which load back as the same constant.
        const auto c = GetParam();
        Learner source (c.rate, c.mode);
        const int bins = source.probe.numBins();
        const std::vector<float> constant ((size_t) bins, 1.0e-6f);
        noiseprint::Points points {};
        // The bins run from 0 to half the sample rate, so their spacing is rate / (2 (bins - 1)):
        // 513 bins at 48 kHz give 48000 / 1024 = 46.875 Hz.
        noiseprint::toPoints (constant.data(), bins, (float) c.rate / (float) (2 * (bins - 1)), points);
        const std::vector<float> values (points.begin(), points.end());

        for (float v : values)
            ASSERT_NEAR (v, 1.0e-6f, 1.0e-12f);

        // A second engine, so the print it ends up with can have come from the published points
        // alone.
        Learner l (c.rate, c.mode);
        l.publish (values);
        l.frames (1);

        for (int k = 0; k < l.probe.numBins(); ++k)
            ASSERT_NEAR (l.probe.noisePrint()[(size_t) k], 1.0e-6f, 1.0e-12f) << k;
    }

    INSTANTIATE_TEST_SUITE_P (All, Grids,
                              ::testing::Values (GridCase { 44100.0, QualityMode::Live }, GridCase { 48000.0, QualityMode::Live },
                                                 GridCase { 48000.0, QualityMode::Studio }, GridCase { 96000.0, QualityMode::Studio },
                                                 GridCase { 192000.0, QualityMode::Live }, GridCase { 192000.0, QualityMode::Studio }));

    TEST (Learning, PointsSitAtTheirFrequencies)
    {
        // A print rising linearly with frequency is sampled at f_i; loading inverts the spacing.
        const int bins = 513;
        const float binHz = 46.875f;
        std::vector<float> print ((size_t) bins);

        // Each bin holds its own frequency in Hz, so every point read from the print tells where
        // it was sampled.
        for (int k = 0; k < bins; ++k)
            print[(size_t) k] = (float) k * binHz;

        noiseprint::Points points;
        noiseprint::toPoints (print.data(), bins, binHz, points);
        // The points are spaced evenly in log frequency, f_i = 20 * 1000^((i + 0.5) / 128). Point
        // 0 lies at 20 * 1000^0.0039 = 20.55 Hz, between bins 0 and 1, and point 64 at 649.8 Hz.
        EXPECT_NEAR (points[0], 20.55f, 0.01f);
        EXPECT_NEAR (points[64], 649.8f, 0.1f);
        EXPECT_NEAR (points[127], 19468.0f, 1.0f);

        // Now the value is the index, so each bin reads back its fractional position among the
        // points.
        for (int i = 0; i < noiseprint::numPoints; ++i)
            points[(size_t) i] = (float) i;

        noiseprint::toBins (points, bins, binHz, print.data());
        EXPECT_EQ (print[0], 0.0f); // below the first point
        const float f64 = 20.0f * std::pow (1000.0f, 64.5f / 128.0f);
        // 649.8 / 46.875 = 13.86, so the nearest bin is 14, at 656.25 Hz. Solving the spacing for
        // i gives log10 (32.81) / 3 * 128 - 0.5 = 64.18, the value expected there.
        const int k = (int) std::round (f64 / binHz);
        const float expected = std::log10 ((float) k * binHz / 20.0f) / 3.0f * 128.0f - 0.5f;
        EXPECT_NEAR (print[(size_t) k], expected, 1.0e-3f);
    }

    // What happens to a print of the wrong length depends on whether one is in use: without one
    // the request stays pending over several frames, with one it is dropped. Sizes just below and
    // above 128 and an empty print are tried.
    TEST (Learning, PrintOfAnotherLengthIsNotLoaded)
    {
        for (size_t size : { 127u, 129u, 0u })
        {
            Learner l;
            l.publish (std::vector<float> (size, 1.0e-5f));
            l.frames (3);
            EXPECT_FALSE (l.probe.printValid()) << size;
            EXPECT_FALSE (l.engine.hasPrint());
            EXPECT_TRUE (l.engine.loadPrintPending()); // still pending: no print in use

            // With a print in use, the request is dropped and the print kept.
            l.publish (std::vector<float> (128, 4.0e-6f));
            l.frames (1);
            l.publish (std::vector<float> (size, 1.0e-5f));
            l.frames (1);
            EXPECT_FALSE (l.engine.loadPrintPending());
            EXPECT_NEAR (l.probe.noisePrint()[20], 4.0e-6f, 1.0e-11f);
        }
    }

    TEST (Learning, BusyLockDefersTheLoad)
    {
        Learner l;
        l.publish (std::vector<float> (128, 1.0e-6f));

        // The same thread holds the lock and then runs the frame, so the audio path may try the
        // lock but not wait for it; waiting would hang here.
        l.probe.printLock().enter();
        l.frames (1);
        EXPECT_FALSE (l.probe.printValid());
        EXPECT_TRUE (l.engine.loadPrintPending());
        l.probe.printLock().exit();

        l.frames (1);
        EXPECT_TRUE (l.probe.printValid());
        EXPECT_FALSE (l.engine.loadPrintPending());
    }

    TEST (Learning, ClearWithTheLockBusyWaitsForTheLock)
    {
        Learner l;
        l.publish (std::vector<float> (128, 1.0e-6f));
        l.frames (1);
        ASSERT_TRUE (l.probe.printValid());

        // The print is unpublished at once, so a state saved now has none.
        l.engine.clearPrint();
        EXPECT_TRUE (l.published().empty());

        // While the state writer holds the lock the request waits; it is not used up unheard.
        l.probe.printLock().enter();
        l.frames (1);
        l.probe.printLock().exit();
        EXPECT_TRUE (l.engine.clearPrintPending());

        l.frames (1);
        EXPECT_FALSE (l.engine.clearPrintPending());
        EXPECT_FALSE (l.probe.printValid());
        EXPECT_FALSE (l.engine.hasPrint());
        EXPECT_TRUE (l.published().empty());
    }

    // Of a clear and a load raised between two blocks the later one counts. If both stayed
    // pending, the next block could wipe the print that was just restored.
    TEST (Learning, PrintHandedOverAfterAClearIsTaken)
    {
        Learner l;
        l.publish (std::vector<float> (128, 1.0e-6f));
        l.frames (1);
        ASSERT_TRUE (l.probe.printValid());

        // Cleared, then a state with another print restored before the next block: the later
        // hand-over stands and the clear is withdrawn.
        l.engine.clearPrint();
        l.publish (std::vector<float> (128, 3.0e-6f));
        EXPECT_FALSE (l.engine.clearPrintPending());
        l.frames (1);

        EXPECT_TRUE (l.probe.printValid());
        EXPECT_TRUE (l.engine.hasPrint());
        EXPECT_FALSE (l.engine.loadPrintPending());
        // Exact, because the points are kept as handed over and are not worked out again from the
        // interpolated bins.
        EXPECT_EQ (l.published(), std::vector<float> (128, 3.0e-6f));
        EXPECT_EQ (l.probe.printPoints()[5], 3.0e-6f);
    }

    TEST (Learning, ClearLeavesNothingToSave)
    {
        Learner l;
        // With AUTO off a valid print holds the tracker still, which makes the effect of the clear
        // visible in its estimate.
        l.engine.params.autoMode = false;
        l.engine.requestLearn();
        l.frames (750, 0.01f);
        ASSERT_TRUE (l.engine.hasPrint());

        // With a valid print and AUTO off the tracker's estimate stands still, even in silence.
        const float held = l.probe.autoNoise()[30];
        l.frames (10);
        EXPECT_EQ (l.probe.autoNoise()[30], held);

        l.engine.clearPrint();
        // One block to take up the clear; the drop of the estimate is checked only after more
        // silent frames.
        l.frames (1);
        EXPECT_FALSE (l.probe.printValid());
        EXPECT_FALSE (l.engine.hasPrint());
        EXPECT_FALSE (l.engine.clearPrintPending());
        EXPECT_TRUE (l.published().empty());

        // Without a print the tracker is the estimate again and follows the silence down.
        l.frames (10);
        EXPECT_LT (l.probe.autoNoise()[30], 0.5f * held);
    }

    //==============================================================================
    // A valid print follows the bin grid.

    float suppressionDb (Learner& l, int numFrames)
    {
        double in = 0.0, out = 0.0;

        // Fresh noise per frame, at the level the print was learned from but not the same samples.
        for (int f = 0; f < numFrames; ++f)
        {
            const int len = l.hop();
            const auto x = whiteNoise (len, 0.01f, l.seed++);
            processBlock (l.engine, l.buffer, x.data(), len);

            for (int i = 0; i < len; ++i)
            {
                in += (double) x[(size_t) i] * x[(size_t) i];
                // Input and output energies are summed apart and not compared sample by sample, so
                // a delay through the engine matters only at the edges of the stretch.
                out += (double) l.buffer.getSample (0, i) * l.buffer.getSample (0, i);
            }
        }

        // An energy ratio, hence the factor 10: -12 dB means that about a sixteenth of the energy
        // is left.
        return (float) (10.0 * std::log10 (out / in));
    }

    TEST (PrintGrid, QualitySwitchKeepsSuppressingWithTheSamePrint)
    {
        Learner l;
        l.engine.params.autoMode = false;
        l.engine.params.thresholdDb = -80.0f; // spectral suppression only
        l.engine.requestLearn();
        l.frames (750, 0.01f);
        ASSERT_TRUE (l.probe.printValid());
        // Taken once and compared after every switch: the points are the lasting form of the
        // print, and each grid gets its bins from them. Deriving bins from the previous grid's
        // bins would add an error with each change.
        const auto points = l.probe.printPoints();

        const float live = suppressionDb (l, 750);
        EXPECT_LT (live, -12.0f);

        for (auto mode : { QualityMode::Studio, QualityMode::Live, QualityMode::Studio })
        {
            l.engine.setQualityMode (mode, false);
            ASSERT_TRUE (l.probe.printValid());
            EXPECT_EQ (l.probe.printPoints(), points);

            std::vector<float> expected ((size_t) l.probe.numBins());
            noiseprint::toBins (points, l.probe.numBins(), 48000.0f / (float) l.engine.frameSize(), expected.data());
            // Compared without tolerance over the current number of bins, since the engine is to
            // run the same conversion on the same points.
            EXPECT_TRUE (std::equal (expected.begin(), expected.end(), l.probe.noisePrint().begin()));

            suppressionDb (l, 100); // past the silent frame after the switch
            EXPECT_NEAR (suppressionDb (l, 400), live, 3.0f);
        }
    }

    TEST (PrintGrid, SampleRateChangeKeepsThePrint)
    {
        Learner l;
        l.engine.params.autoMode = false;
        // A constant print keeps its value on the new grid, so the bins can be checked without
        // interpolating anything.
        l.publish (std::vector<float> (128, 2.0e-6f));
        l.frames (1);
        ASSERT_TRUE (l.probe.printValid());

        l.engine.prepare (96000.0, 2, QualityMode::Live);
        // Valid straight after prepare(), before any block has run.
        EXPECT_TRUE (l.probe.printValid());

        for (int k = 0; k < l.probe.numBins(); ++k)
            ASSERT_NEAR (l.probe.noisePrint()[(size_t) k], 2.0e-6f, 2.0e-12f);

        // The tracker was seeded from the rebuilt print.
        EXPECT_EQ (l.probe.autoNoise()[100], l.probe.noisePrint()[100]);
    }

    TEST (PrintGrid, LearnInProgressRestartsOnAGridChange)
    {
        Learner l;
        l.engine.requestLearn();
        l.frames (500, 0.01f);
        ASSERT_EQ (l.probe.learnCount(), 500);

        // Frames gathered so far belong to the old bins and cannot be added to the new ones, so
        // the learn stays on but counts from 0 again.
        l.engine.setQualityMode (QualityMode::Studio, false);
        EXPECT_TRUE (l.engine.isLearning());
        EXPECT_EQ (l.probe.learnCount(), 0);
        EXPECT_EQ (l.engine.learnProgress.load(), 0.0f);

        // Studio needs 375 frames for two seconds, so 374 leave the learn running and one more
        // ends it; the 500 Live frames count for nothing.
        l.frames (374, 0.01f);
        EXPECT_TRUE (l.engine.isLearning());
        l.frames (1, 0.01f);
        EXPECT_FALSE (l.engine.isLearning());
        EXPECT_TRUE (l.probe.printValid());

        // Learned on the new grid alone: half the variance in every inner bin, nothing carried over.
        const auto& print = l.probe.noisePrint();
        const double mean = std::accumulate (print.begin() + 20, print.begin() + 480, 0.0) / 460.0;
        EXPECT_NEAR (mean / ((0.01 * 0.01 / 3.0) / 2.0), 1.0, 0.05);
    }

    TEST (PrintGrid, PrintRestoredBeforeTheFirstBlockIsAdopted)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);

        noiseprint::Points print;
        print.fill (1.0e-7f);
        engine.loadPrint (print);
        // Another sample rate and mode than at the hand-over, so the print must survive a second
        // prepare() and be laid out on the grid that is then in force.
        engine.prepare (44100.0, 2, QualityMode::Studio); // the device starts after the restore

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        // A single silent block must be enough to adopt the print.
        engine.process (buffer, 2);

        EngineProbe probe (engine);
        EXPECT_TRUE (probe.printValid());
        EXPECT_TRUE (engine.hasPrint());
        EXPECT_NEAR (probe.noisePrint()[200], 1.0e-7f, 1.0e-13f);
    }
}
