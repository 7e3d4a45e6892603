// A learn that hears a voice says so and keeps its print, one undo brings the print from before
// back, and the spectrum tells the learned print from AUTO's estimate.
#include "EditorTestSupport.h"
#include "editor/AudioInputStatus.h"
#include "editor/OptionsMenu.h"

using namespace editortest;

namespace
{
class LearnVoiceTest : public EditorFixture
{
protected:
    /** Presses LEARN NOISE and waits for the button to leave LEARNING...; returns what it says then. */
    juce::String learn()
    {
        auto& button = content().learnButton;
        button.press();

        if (! runUntil ([&] { return processor->engine.isLearning(); }, 10000))
            return "never started";

        runUntil ([&] { return ! processor->engine.isLearning() && button.stateText() != "LEARNING..."; }, 20000);
        return button.stateText();
    }

    noiseprint::Points print()
    {
        noiseprint::Points points {};
        EXPECT_TRUE (processor->engine.copyPrint (points));
        return points;
    }
};
} // namespace

TEST_F (LearnVoiceTest, AVoiceHeardIsSaidAndOneUndoBringsThePreviousPrintBack)
{
    openEditor();
    startAudio (3.0, false);
    ASSERT_TRUE (runUntil ([&] { return feeder->secondsFed() > 0.5; }));

    EXPECT_EQ (learn(), "NOISE LEARNED");
    EXPECT_FALSE (content().learnButton.lastVoiceCheck().voiceHeard);
    const auto noisePrint = print();

    feeder->voiceOn = true;
    EXPECT_EQ (learn(), "VOICE HEARD");
    const auto& check = content().learnButton.lastVoiceCheck();
    EXPECT_TRUE (check.voiceHeard) << check.levelSpreadDb << " dB, " << check.riseShare;
    EXPECT_TRUE (content().learnButton.getTitle().contains ("LEARN AGAIN IN SILENCE"));

    // The learn went on as always: its print is in use, and it is voice-shaped, above the noise's.
    const auto voicePrint = print();
    ASSERT_NE (voicePrint, noisePrint);

    feeder->stop();
    ASSERT_TRUE (undoLastChange (*processor));
    EXPECT_EQ (print(), noisePrint);

    ASSERT_TRUE (undoLastChange (*processor, true));
    EXPECT_EQ (print(), voicePrint);

    // Undone twice, there is no print again, as before the first learn.
    ASSERT_TRUE (undoLastChange (*processor));
    ASSERT_TRUE (undoLastChange (*processor));
    noiseprint::Points none {};
    EXPECT_FALSE (processor->engine.copyPrint (none));
}

TEST_F (LearnVoiceTest, TheLearnedPrintIsDrawnApartFromTheAutoEstimate)
{
    openEditor();
    auto& spectrum = content().spectrum;
    startAudio (3.0, false);
    ASSERT_TRUE (runUntil ([&] { return feeder->secondsFed() > 0.5; }));
    ASSERT_EQ (learn(), "NOISE LEARNED");

    // With the audio stopped every refresh shows the same curves: what changes is the mode alone.
    feeder->stop();
    auto* autoMode = processor->parameters.getParameter ("auto");
    const auto pictureWith = [&] (float autoOn) {
        autoMode->setValueNotifyingHost (autoOn);

        // Until the curves' ballistics and the read-out have come to rest on the stopped audio.
        for (int i = 0; i < 300; ++i)
            spectrum.refresh();

        return spectrum.createComponentSnapshot (spectrum.getLocalBounds());
    };
    const auto differingPixels = [] (const juce::Image& a, const juce::Image& b) {
        int differing = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return differing;
    };

    const auto autoPicture = pictureWith (1.0f);
    EXPECT_FALSE (spectrum.showsLearnedPrint());
    const auto printPicture = pictureWith (0.0f);
    EXPECT_TRUE (spectrum.showsLearnedPrint());
    const auto autoAgain = pictureWith (1.0f);

    EXPECT_EQ (differingPixels (autoPicture, autoAgain), 0);
    EXPECT_GT (differingPixels (autoPicture, printPicture), 200);

    EXPECT_STREQ (VelnSpectrum::noiseCaption (true), "LEARNED PRINT");
    EXPECT_STREQ (VelnSpectrum::noiseCaption (false), "AUTO ESTIMATE");
}

TEST_F (LearnVoiceTest, NoPrintMeansTheAutoEstimateEvenWithAutoOff)
{
    openEditor();
    processor->parameters.getParameter ("auto")->setValueNotifyingHost (0.0f);
    content().spectrum.refresh();
    EXPECT_FALSE (content().spectrum.showsLearnedPrint());
}

TEST_F (LearnVoiceTest, APressOnAMutedInputSaysSoAtOnceAndLearnsNothing)
{
    struct MutedInput final : public AudioInputStatus
    {
        bool hasInputDevice() const override { return true; }
        bool isInputMuted() const override { return true; }
        void unmuteInput() override {}
        void showAudioSettings() override {}
    } muted;

    openEditor();
    AudioInputStatus::setCurrent (&muted);
    auto& button = content().learnButton;
    button.press();
    EXPECT_FALSE (processor->engine.learnRequestPending());
    EXPECT_EQ (button.stateText(), "INPUT MUTED");
    EXPECT_EQ (button.currentText(), "INPUT MUTED");

    AudioInputStatus::setCurrent (nullptr);

    for (int tick = 0; tick < 60; ++tick)
        button.refreshState();

    EXPECT_EQ (button.stateText(), "LEARN NOISE");
}
