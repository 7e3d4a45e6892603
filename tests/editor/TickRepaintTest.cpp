// What a tick repaints: nothing while the window is idle, the spectrum (and never the learn button)
// while audio runs, and what the view shows once the audio device stops. A learn asked for
// without audio is withdrawn and said so on the button.
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
class TickRepaintTest : public EditorFixture
{
protected:
    VelnContent& openStill()
    {
        auto& e = openEditor();
        e.stopTimer(); // ticks are driven by the test
        return e.getContent();
    }

    struct Counts
    {
        int spectrum = 0, button = 0;
    };

    static Counts countsOf (VelnContent& c) { return { c.spectrum.getTickRepaints(), c.learnButton.getTickRepaints() }; }

    /** Runs the given number of ticks, one every 33 ms, and returns the repaints they asked for. */
    static Counts runTicks (VelnContent& c, int ticks)
    {
        const auto before = countsOf (c);

        for (int i = 0; i < ticks; ++i)
        {
            runFor (33);
            c.updateDisplays();
        }

        const auto after = countsOf (c);
        return { after.spectrum - before.spectrum, after.button - before.button };
    }
};

TEST_F (TickRepaintTest, AnIdleWindowRepaintsNothing)
{
    auto& c = openStill();
    runTicks (c, 3); // the first tick shows the initial state

    const auto idle = runTicks (c, 60);
    EXPECT_EQ (idle.spectrum, 0);
    EXPECT_EQ (idle.button, 0);
    EXPECT_FALSE (c.spectrum.isReceivingAudio());
}

TEST_F (TickRepaintTest, LiveAudioRepaintsTheSpectrumEveryTickAndTheButtonOnlyOnAChange)
{
    auto& c = openStill();
    startAudio (1.0, true);
    ASSERT_TRUE (runUntil ([this] { return feeder->secondsFed() > 0.3; }));
    runTicks (c, 5);

    const auto live = runTicks (c, 30);
    EXPECT_GE (live.spectrum, 28);
    EXPECT_EQ (live.button, 0);
    EXPECT_TRUE (c.spectrum.isReceivingAudio());

    // The button repaints when what it shows changes (set by hand, so without the engine running).
    feeder->stop();
    EngineProbe (processor->engine).setLearning (true);
    processor->engine.learnProgress = 0.5f;
    EXPECT_EQ (runTicks (c, 1).button, 1);
    EXPECT_EQ (runTicks (c, 3).button, 0); // same progress
    processor->engine.learnProgress = 0.6f;
    EXPECT_EQ (runTicks (c, 1).button, 1);
    EngineProbe (processor->engine).setLearning (false);
}

TEST_F (TickRepaintTest, LiveSilenceSettlesAndThenRepaintsNothingThoughTheEngineKeepsHandingOverItsEstimate)
{
    auto& c = openStill();
    startAudio (1.0, false);
    feeder->noiseLevel = 0.0f; // a device that delivers digital silence
    ASSERT_TRUE (runUntil ([this] { return feeder->secondsFed() > 0.5; }));
    runTicks (c, 90);
    ASSERT_TRUE (c.spectrum.isReceivingAudio());

    const auto settled = runTicks (c, 30);
    EXPECT_EQ (settled.spectrum, 0);
    EXPECT_EQ (settled.button, 0);
}

TEST_F (TickRepaintTest, WhenTheDeviceStopsTheReadoutAndMetersFallAndRepaintsStop)
{
    auto& c = openStill();
    startAudio (1.0, true);
    ASSERT_TRUE (runUntil ([this] { return feeder->secondsFed() > 1.5; }));
    runTicks (c, 10);
    ASSERT_LT (c.spectrum.getHeldReductionDb(), -1.0f);
    ASSERT_GT (c.grMeter.getLevel(), 0.0f);
    ASSERT_GT (c.inMeter.getLevel(), 0.0f);

    feeder->stop();
    runTicks (c, VelnSpectrum::quietTicksForStopped + 1);
    EXPECT_FALSE (c.spectrum.isReceivingAudio());
    EXPECT_EQ (c.spectrum.getHeldReductionDb(), 0.0f);
    EXPECT_EQ (VelnSpectrum::readoutText (c.spectrum.getHeldReductionDb()), "0.0");
    EXPECT_EQ (c.grMeter.getLevel(), 0.0f);

    // The curves settle on the last samples and the level meters fall as in silence; then nothing moves.
    runTicks (c, 200);
    EXPECT_EQ (c.inMeter.getLevel(), 0.0f);
    EXPECT_LE (c.inMeter.getPeak(), 0.0f);
    const auto settled = runTicks (c, 30);
    EXPECT_EQ (settled.spectrum, 0);
    EXPECT_EQ (settled.button, 0);
}

TEST_F (TickRepaintTest, ALearnWithoutAudioIsWithdrawnAndNeverStartsLater)
{
    auto& c = openStill();
    runTicks (c, 2);

    clickCentre (c.learnButton);
    EXPECT_TRUE (processor->engine.learnRequestPending());

    runTicks (c, 2);
    EXPECT_TRUE (processor->engine.learnRequestPending()); // a device may just be starting
    EXPECT_EQ (runTicks (c, 1).button, 1);
    EXPECT_FALSE (processor->engine.learnRequestPending());
    EXPECT_EQ (c.learnButton.stateText(), "NO AUDIO");

    int noAudioTicks = 1;

    for (int i = 0; i < 80 && c.learnButton.stateText() == "NO AUDIO"; ++i)
    {
        runTicks (c, 1);
        noAudioTicks += c.learnButton.stateText() == "NO AUDIO" ? 1 : 0;
    }

    EXPECT_EQ (noAudioTicks, 59);
    EXPECT_EQ (c.learnButton.stateText(), "LEARN NOISE");

    // A device that starts afterwards does not start a learn by itself.
    startAudio (2.0, false);
    ASSERT_TRUE (runUntil ([this] { return feeder->secondsFed() > 1.0; }));
    EXPECT_FALSE (processor->engine.isLearning());
    EXPECT_FALSE (processor->engine.hasPrint());

    // With audio running the same click learns.
    runTicks (c, 2);
    clickCentre (c.learnButton);
    ASSERT_TRUE (runUntil ([this] { return processor->engine.isLearning(); }, 3000));
}
} // namespace
