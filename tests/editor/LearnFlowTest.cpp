// The learn button's states and the whole learn flow with audio fed through the processor.
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
// Checks the learn button first on its own and then together with a running processor. In the unit
// tests a probe sets the engine's learning flag by hand and each refreshState() call stands for
// one tick, which makes the countdown exact. In the flow tests noise is fed through the processor,
// a click makes the request, and the button's text is polled so that the sequence of states can be
// compared as a whole. Learning with sound must publish a print; learning from silence must leave
// the old one alone.
class LearnButtonTest : public EditorFixture
{};

TEST_F (LearnButtonTest, ReleaseInsideRequestsLearningAndOutsideDoesNot)
{
    auto& button = openEditor().getContent().learnButton;
    auto& engine = processor->engine;

    clickAt (button, 200.0f, 20.0f); // released outside after pressing inside
    clickAt (button, -1.0f, 20.0f);
    // The button is 44 pixels high with rows 0 to 43, so 44 is the first row outside. The click at
    // 179, 43 below uses the last pixel inside.
    clickAt (button, 90.0f, 44.0f);
    EXPECT_FALSE (engine.learnRequestPending());

    clickAt (button, 179.0f, 43.0f);
    EXPECT_TRUE (engine.learnRequestPending());

    // While the engine learns, a click does nothing.
    engine.withdrawLearnRequest();
    EngineProbe (engine).setLearning (true);
    clickCentre (button);
    EXPECT_FALSE (engine.learnRequestPending());
    EngineProbe (engine).setLearning (false);
}

TEST_F (LearnButtonTest, NoiseLearnedShowsFor59TicksAfterLearningEnds)
{
    auto& button = openEditor().getContent().learnButton;
    auto& engine = processor->engine;

    button.refreshState();
    EXPECT_EQ (button.currentText(), "LEARN NOISE");

    EngineProbe (engine).setLearning (true);
    engine.learnProgress = 0.25f;
    EXPECT_EQ (button.currentText(), "LEARNING..."); // a repaint sees the flag before the tick
    // Unlike the text, the progress is taken over from the engine on a tick.
    button.refreshState();
    EXPECT_FLOAT_EQ (button.getProgress(), 0.25f);

    // The first tick that sees learning ended sets the countdown to 59, and each later one takes
    // off 1. Tick 59 leaves 1 and still shows the text; tick 60 reaches 0, so 59 of the 100 ticks
    // count.
    EngineProbe (engine).setLearning (false);
    int learnedTicks = 0;

    for (int tick = 0; tick < 100; ++tick)
    {
        button.refreshState();

        if (button.currentText() == "NOISE LEARNED")
            ++learnedTicks;
        else
            EXPECT_EQ (button.currentText(), "LEARN NOISE");
    }

    EXPECT_EQ (learnedTicks, 59);
}

TEST_F (LearnButtonTest, ASecondRunDuringNoiseLearnedRestartsTheCountdown)
{
    auto& button = openEditor().getContent().learnButton;
    auto& engine = processor->engine;

    EngineProbe (engine).setLearning (true);
    button.refreshState();
    EngineProbe (engine).setLearning (false);
    button.refreshState();
    // The first refresh after the end starts the countdown at 59, and this one brings it to 58, so
    // a restart can be told from a countdown that merely went on.
    button.refreshState();
    EXPECT_EQ (button.getLearnedCountdown(), 58);

    EngineProbe (engine).setLearning (true);
    EXPECT_EQ (button.currentText(), "LEARNING...");
    button.refreshState();
    EngineProbe (engine).setLearning (false);
    button.refreshState();
    EXPECT_EQ (button.getLearnedCountdown(), 59);
    EXPECT_EQ (button.currentText(), "NOISE LEARNED");
}

TEST_F (LearnButtonTest, UnlearnedPartIsShadedFromTheProgressOn)
{
    auto& button = openEditor().getContent().learnButton;
    auto& engine = processor->engine;

    auto brightnessRatio = [&button] {
        // Compares a pixel on each side of the edge, which is at half of 180 pixels. Dividing one
        // by the other makes the result independent of the button's own colour: close to 1 without
        // shade, clearly lower with it.
        const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        // Row 6 is inside the body and clear of the icon and the text; the shade starts at x = 90.
        return image.getPixelAt (98, 6).getPerceivedBrightness() / image.getPixelAt (84, 6).getPerceivedBrightness();
    };

    engine.learnProgress = 0.5f;
    EXPECT_GT (brightnessRatio(), 0.95f); // not learning: no shade

    EngineProbe (engine).setLearning (true);
    button.refreshState();
    EXPECT_LT (brightnessRatio(), 0.85f);

    // The edge moves to x = 180, so both sampled pixels are in the bright part.
    engine.learnProgress = 1.0f;
    button.refreshState();
    EXPECT_GT (brightnessRatio(), 0.95f); // fully learned: the bright part covers the button
    EngineProbe (engine).setLearning (false);
}

//==============================================================================
class LearnFlowTest : public EditorFixture
{};

TEST_F (LearnFlowTest, ClickingLearnRunsThroughLearningAndNoiseLearnedBackToLearnNoise)
{
    auto& e = openEditor();
    auto& button = e.getContent().learnButton;
    auto& spectrum = e.getContent().spectrum;

    startAudio (2.0, false); // steady noise, twice real time
    // Makes sure audio is flowing before the click, since the engine learns from what it is fed.
    ASSERT_TRUE (runUntil ([&] { return feeder->secondsFed() > 0.5; }));
    EXPECT_FALSE (processor->engine.hasPrint());

    juce::StringArray seen;
    // Adds a text only when it differs from the last one, so polling many times in one state still
    // leaves a single entry.
    const auto noteText = [&] {
        const auto text = button.stateText();

        if (seen.isEmpty() || seen[seen.size() - 1] != text)
            seen.add (text);
    };

    // Recorded before the click, so that the resting state is the first entry.
    noteText();
    clickCentre (button);
    EXPECT_TRUE (processor->engine.learnRequestPending());

    float progressWhileLearning = 0.0f;
    bool overlayWhileLearning = false;

    ASSERT_TRUE (runUntil ([&] {
        noteText();

        if (processor->engine.isLearning())
        {
            progressWhileLearning = juce::jmax (progressWhileLearning, button.getProgress());
            overlayWhileLearning = true;
        }

        // Four entries mean the button has come back to its resting text, and the list then holds
        // the whole round.
        return seen.size() >= 4;
    },
                           20000))
        << seen.joinIntoString (" | ").toStdString();

    EXPECT_EQ (seen.joinIntoString (" | "), "LEARN NOISE | LEARNING... | NOISE LEARNED | LEARN NOISE");
    EXPECT_TRUE (overlayWhileLearning);
    // The highest value seen depends on when the polls fall, so the limit is well below 1.
    EXPECT_GT (progressWhileLearning, 0.3f);
    EXPECT_TRUE (processor->engine.hasPrint());
    EXPECT_TRUE (spectrum.hasNoise());
    EXPECT_TRUE (spectrum.isAnalysed());
}

// A learn over a muted input keeps the print that was there and says so on the button.
TEST_F (LearnFlowTest, LearningAMutedInputShowsNoInputAndKeepsThePrint)
{
    auto& e = openEditor();
    auto& button = e.getContent().learnButton;
    auto& engine = processor->engine;

    startAudio (4.0, false);
    clickCentre (button);
    // No print exists before the first run, so both conditions together mean that it has finished,
    // not that it has yet to begin.
    ASSERT_TRUE (runUntil ([&] { return engine.hasPrint() && ! engine.isLearning(); }, 20000));
    const auto printBefore = EngineProbe (engine).publishedPrint();
    ASSERT_EQ (printBefore.size(), (size_t) noiseprint::numPoints);

    feeder->noiseLevel = 0.0f;
    // Waits for NOISE LEARNED from the first run to pass, or it would become the first entry of
    // the second sequence.
    ASSERT_TRUE (runUntil ([&] { return button.stateText() == "LEARN NOISE"; }, 20000));
    juce::StringArray seen;
    clickCentre (button);

    ASSERT_TRUE (runUntil ([&] {
        const auto text = button.stateText();

        if (seen.isEmpty() || seen[seen.size() - 1] != text)
            seen.add (text);

        return seen.size() >= 4;
    },
                           20000))
        << seen.joinIntoString (" | ").toStdString();

    EXPECT_EQ (seen.joinIntoString (" | "), "LEARN NOISE | LEARNING... | NO INPUT | LEARN NOISE");
    EXPECT_TRUE (engine.learnWasRefused());
    EXPECT_TRUE (engine.hasPrint());
    // Compares the contents, as hasPrint() alone would also be true if silence had replaced the
    // print.
    EXPECT_EQ (EngineProbe (engine).publishedPrint(), printBefore);
}
} // namespace
