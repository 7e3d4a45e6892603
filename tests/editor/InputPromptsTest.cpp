// What the editor shows of the program's audio input: a notice with a way to the audio settings
// while no input device is open, "INPUT MUTED" over the meters while the input is silenced (a
// click, Space or Return unmutes), and nothing at all in a plug-in host.
#include "EditorTestSupport.h"

#include "editor/AudioInputStatus.h"

using namespace editortest;

namespace
{
struct FakeStatus final : public AudioInputStatus
{
    bool hasInputDevice() const override { return device; }
    bool isInputMuted() const override { return muted; }
    void unmuteInput() override
    {
        ++unmutes;
        muted = false;
    }
    void showAudioSettings() override { ++settingsShown; }

    bool device = true, muted = false;
    int unmutes = 0, settingsShown = 0;
};

class InputPromptsTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        AudioInputStatus::setCurrent (nullptr);
        EditorFixture::TearDown();
    }

    FakeStatus status;
};
} // namespace

TEST_F (InputPromptsTest, TheNoticeAndTheBadgeFollowTheDeviceAndTheMute)
{
    struct Case
    {
        bool provided, device, muted;
        bool notice, badge;
    };

    const Case cases[] = {
        { false, false, true, false, false }, // a plug-in: the host owns the devices
        { true, true, false, false, false },
        { true, true, true, false, true },
        { true, false, false, true, false },
        { true, false, true, true, false }, // without a device the mute means nothing yet
    };

    auto& c = openEditor().getContent();

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String ("provided ") + (k.provided ? "yes" : "no") + ", device " + (k.device ? "yes" : "no")
                      + ", muted " + (k.muted ? "yes" : "no"));
        status.device = k.device;
        status.muted = k.muted;
        AudioInputStatus::setCurrent (k.provided ? &status : nullptr);
        editor->onTick();

        EXPECT_EQ (c.inputNotice.isVisible(), k.notice);
        EXPECT_EQ (c.mutedBadge.isVisible(), k.badge);
    }

    // A device that appears while the window is open takes the notice away on the next tick.
    status.device = false;
    AudioInputStatus::setCurrent (&status);
    editor->onTick();
    ASSERT_TRUE (c.inputNotice.isVisible());
    status.device = true;
    editor->onTick();
    EXPECT_FALSE (c.inputNotice.isVisible());
}

TEST_F (InputPromptsTest, TheNoticeSitsOverTheSpectrumAndItsButtonOpensTheAudioSettings)
{
    status.device = false;
    AudioInputStatus::setCurrent (&status);
    auto& c = openEditor().getContent();
    editor->onTick();

    ASSERT_TRUE (c.inputNotice.isVisible());
    EXPECT_TRUE (VelnContent::spectrumBounds.toNearestInt().contains (c.inputNotice.getBounds()));
    EXPECT_EQ (c.inputNotice.settingsButton.getButtonText(), "AUDIO SETTINGS");
    EXPECT_TRUE (c.inputNotice.getLocalBounds().contains (c.inputNotice.settingsButton.getBounds()));

    c.inputNotice.settingsButton.triggerClick();
    ASSERT_TRUE (runUntil ([this] { return status.settingsShown == 1; }, 3000));
    EXPECT_EQ (status.unmutes, 0);
}

TEST_F (InputPromptsTest, AClickSpaceOrReturnOnTheBadgeUnmutesAndTheBadgeGoes)
{
    auto& c = openEditor().getContent();
    AudioInputStatus::setCurrent (&status);

    const std::function<void (InputMutedBadge&)> actions[] = {
        [] (InputMutedBadge& b) { clickCentre (b); },
        [] (InputMutedBadge& b) { EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))); },
        [] (InputMutedBadge& b) { EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); },
    };

    int expected = 0;

    for (const auto& act : actions)
    {
        status.muted = true;
        editor->onTick();
        ASSERT_TRUE (c.mutedBadge.isVisible());

        act (c.mutedBadge);
        EXPECT_EQ (status.unmutes, ++expected);
        EXPECT_FALSE (c.mutedBadge.isVisible()) << "the badge stays after unmuting";
    }

    // Over the meters, and a release outside it does nothing.
    EXPECT_TRUE (c.mutedBadge.getBounds().intersects (c.inMeter.getBounds()));
    EXPECT_TRUE (c.mutedBadge.getBounds().intersects (c.outMeter.getBounds()));
    status.muted = true;
    editor->onTick();
    clickAt (c.mutedBadge, -3.0f, 5.0f);
    EXPECT_EQ (status.unmutes, expected);
    EXPECT_FALSE (c.mutedBadge.keyPressed (juce::KeyPress ('m')));
}

TEST_F (InputPromptsTest, TheBadgeIsAButtonNamedByItsText)
{
    InputMutedBadge badge;
    int clicks = 0;
    badge.onClick = [&clicks] { ++clicks; };
    const auto handler = badge.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler->getTitle(), "INPUT MUTED");
    ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (clicks, 1);
}
