// The no-input notice says what is true: no device open, or a device open without an input.
#include "EditorTestSupport.h"
#include "editor/AudioInputStatus.h"
#include "editor/OptionsMenu.h"

using namespace editortest;

namespace
{
// The status these tests install with setCurrent. It denies having an input device in every round,
// while the name and the unconnected flag are plain fields that a test rewrites between two
// refreshes.
struct DeviceWithoutInput final : public AudioInputStatus
{
    bool hasInputDevice() const override { return false; }
    juce::String openDeviceName() const override { return name; }
    bool inputIsUnconnected() const override { return unconnected; }
    bool isInputMuted() const override { return false; }
    void unmuteInput() override {}
    void showAudioSettings() override {}

    juce::String name;
    bool unconnected = false;
};

class NoInputWordsTest : public EditorFixture
{
protected:
    // Takes the status out after each test. The status objects are locals of the test bodies and
    // are installed by address, so one left current would be reached after its lifetime, by the
    // fixture's own teardown or by the next test.
    void TearDown() override
    {
        AudioInputStatus::setCurrent (nullptr);
        EditorFixture::TearDown();
    }
};
} // namespace

TEST_F (NoInputWordsTest, TheNoticeNamesTheOpenDeviceThatHasNoInput)
{
    DeviceWithoutInput status;
    // Installed before the editor opens, so the content is built with this status already current.
    AudioInputStatus::setCurrent (&status);
    auto& c = openEditor().getContent();

    struct Case
    {
        const char* device;
        const char* says;
    };
    // The empty name comes first and last: the third round shows that the notice drops a device
    // name it has shown before, not only that it starts without one.
    const Case cases[] = {
        { "", "No input device is open, so there is no voice to clean." },
        { "JACK", "\"JACK\" is open without an input, so there is no voice to clean." },
        { "", "No input device is open, so there is no voice to clean." },
    };

    for (const auto& k : cases)
    {
        status.name = k.device;
        // No message loop runs in this test, so the refresh is called by hand after each change of
        // name.
        c.updateDisplays();
        EXPECT_TRUE (c.inputNotice.isVisible());
        EXPECT_EQ (c.inputNotice.getMessage(), k.says);
        // The description may go on after the message, so only its beginning is compared.
        EXPECT_TRUE (c.inputNotice.getDescription().startsWith (k.says));
    }
}

// A JACK device open with nothing connected to its ports has an input, fed by nothing: the notice
// says so instead of "NO AUDIO INPUT", and goes back to it when the device loses its ports.
TEST_F (NoInputWordsTest, AnOpenDeviceWithNothingConnectedIsNotCalledNoInput)
{
    // The rule is static and needs no device. Each of the two refused calls changes one argument
    // of the accepted one.
    EXPECT_TRUE (AudioInputStatus::inputsAreUnconnected ("JACK", 2));
    EXPECT_FALSE (AudioInputStatus::inputsAreUnconnected ("JACK", 0)); // no input client chosen
    EXPECT_FALSE (AudioInputStatus::inputsAreUnconnected ("ALSA", 2)); // no input channel chosen

    DeviceWithoutInput status;
    AudioInputStatus::setCurrent (&status);
    auto& c = openEditor().getContent();

    struct Case
    {
        bool unconnected;
        const char* heading;
        const char* says;
    };
    // The flag goes on, off and on again under one device name, so heading and message have to
    // follow it in both directions.
    const Case cases[] = {
        { true, "INPUT NOT CONNECTED", "Nothing is connected to the inputs, so there is no voice to clean." },
        { false, "NO AUDIO INPUT", "\"system\" is open without an input, so there is no voice to clean." },
        { true, "INPUT NOT CONNECTED", "Nothing is connected to the inputs, so there is no voice to clean." },
    };

    for (const auto& k : cases)
    {
        status.name = "system";
        // hasInputDevice answers false in all three rounds; the flag alone decides the wording.
        status.unconnected = k.unconnected;
        c.updateDisplays();
        EXPECT_TRUE (c.inputNotice.isVisible());
        EXPECT_EQ (c.inputNotice.getHeading(), k.heading);
        EXPECT_EQ (c.inputNotice.getTitle(), k.heading);
        EXPECT_EQ (c.inputNotice.getMessage(), k.says);
        EXPECT_TRUE (c.inputNotice.getDescription().startsWith (k.says));
        // Comparing with the flag checks both that the hint is there when nothing is connected and
        // that it is gone otherwise.
        EXPECT_EQ (c.inputNotice.getDescription().contains ("Connect your microphone"), k.unconnected);
    }
}

TEST_F (NoInputWordsTest, TheOptionsMenuOffersTheApplicationsOwnItemsOnlyInTheApplication)
{
    struct Recorder final : public AudioInputStatus
    {
        bool hasInputDevice() const override { return true; }
        bool isInputMuted() const override { return false; }
        void unmuteInput() override {}
        void showAudioSettings() override {}
        void runProgramAction (ProgramAction action) override { actions.push_back (action); }

        std::vector<ProgramAction> actions;
    } status;

    const auto ids = [this] {
        std::vector<int> found;

        // Filters by a range of ids, so the application's items must keep their ids between
        // audioSettings and resetState, with no other item's id among them.
        for (const auto& e : entriesOf (buildOptionsMenu (*processor)))
            if (e.id >= OptionsMenuIds::audioSettings && e.id <= OptionsMenuIds::resetState)
                found.push_back (e.id);

        return found;
    };

    EXPECT_TRUE (ids().empty()); // a plug-in: the host has its own

    AudioInputStatus::setCurrent (&status);
    const std::vector<int> expected { OptionsMenuIds::audioSettings, OptionsMenuIds::saveState,
                                      OptionsMenuIds::loadState, OptionsMenuIds::resetState };
    EXPECT_EQ (ids(), expected);

    for (const auto id : expected)
        handleOptionsMenuResult (*processor, id);

    using Action = AudioInputStatus::ProgramAction;
    // One action per chosen id, in the order chosen: a doubled, lost or swapped action fails the
    // comparison.
    EXPECT_EQ (status.actions, (std::vector<Action> { Action::audioSettings, Action::saveState, Action::loadState, Action::reset }));
}
