// The application's audio settings panel over stand-in device types named as on Linux: a device
// type is always shown, a JACK server started after the program is found, choosing JACK picks
// its system ports rather than none, and the panel has no MIDI list.
#include "app/AudioSettingsDialog.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the channel sets and flags the device manager gives it, so a test can ask afterwards what
// was opened. No audio runs: start() drops its callback and just sets a flag, and the rate, block
// size and latencies are fixed.
class StandInDevice final : public juce::AudioIODevice
{
public:
    // The base class takes the device's name first and the type's name second, the reverse of the
    // order here.
    StandInDevice (const juce::String& kind, const juce::String& deviceName) : juce::AudioIODevice (deviceName, kind) {}

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        inputs = ins;
        outputs = outs;
        opened = true;
        // An empty string is how a device reports that it was opened; other text would be taken as
        // an error.
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger inputs, outputs;
    bool opened = false, playing = false;
};

// A type whose devices exist while *present is true, found only by a scan; "system" is not the
// first, as a JACK server lists other clients' ports too.
class StandInType final : public juce::AudioIODeviceType
{
public:
    // Holds a reference to the flag, not a copy, so a test can start the server later by setting
    // its own bool, which must outlive this type.
    StandInType (const juce::String& label, const bool& presentFlag) : juce::AudioIODeviceType (label), present (presentFlag) {}

    // The list changes here and nowhere else: after the flag is set, getDeviceNames() still gives
    // the old names until someone scans again.
    void scanForDevices() override { names = present ? juce::StringArray ({ "a player", "system" }) : juce::StringArray(); }
    juce::StringArray getDeviceNames (bool) const override { return names; }
    // Index 0 is "a player", so a test that finds "system" chosen knows it was picked by name and
    // not as this default.
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? names.indexOf (device->getName()) : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        // With both names given the output's decides, and one device serves both directions. A
        // name not found by the last scan gives no device.
        const auto name = output.isNotEmpty() ? output : input;
        return names.contains (name) ? new StandInDevice (getTypeName(), name) : nullptr;
    }

private:
    const bool& present;
    juce::StringArray names;
};

class AudioSettingsPanelTest : public ::testing::Test
{
protected:
    // Adding types before initialise() keeps the manager from filling its empty list with the real
    // ones of the machine. ALSA comes first and has no devices in any test here, as noSoundCard
    // stays false.
    void SetUp() override
    {
        manager.addAudioDeviceType (std::make_unique<StandInType> ("ALSA", noSoundCard));
        manager.addAudioDeviceType (std::make_unique<StandInType> ("JACK", jackServerRuns));
    }

    // An empty result means success, even with no device found. The ASSERT leaves just this
    // helper, so a failure here doesn't stop the test that called it.
    void startWithoutDevices() { ASSERT_TRUE (manager.initialise (2, 2, nullptr, true).isEmpty()); }

    // The manager sends its change messages asynchronously. A panel listening to them reacts once
    // the message loop has run, here for 50 ms.
    static void deliverChangeMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    // Searches depth first and compares the start of the text, so "Mute the input" also matches a
    // longer label or button text that begins with it.
    static bool hasText (juce::Component& root, const juce::String& start)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&root); label != nullptr && label->getText().startsWith (start))
            return true;

        if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->getButtonText().startsWith (start))
            return true;

        for (auto* child : root.getChildren())
            if (hasText (*child, start))
                return true;

        return false;
    }

    // Declared before the manager because its device types refer to these flags: members are
    // destroyed in reverse order, so the manager goes first.
    bool noSoundCard = false, jackServerRuns = false;
    juce::AudioDeviceManager manager;
    juce::Value muted { true };
};

TEST_F (AudioSettingsPanelTest, ShowsALSAWithoutAJACKServerAndNoMIDI)
{
    startWithoutDevices();
    AudioSettingsPanelTest::deliverChangeMessages();
    veln::AudioSettingsPanel panel (manager, muted, true, 2, 2);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "ALSA");
    EXPECT_TRUE (hasText (panel, "Audio device type"));
    EXPECT_TRUE (hasText (panel, "Mute the input"));
    EXPECT_FALSE (hasText (panel, "Active MIDI"));
    EXPECT_FALSE (hasText (panel, "MIDI"));

    // Without a way back from output to input there is no mute switch.
    veln::AudioSettingsPanel withoutFeedback (manager, muted, false, 2, 0);
    EXPECT_FALSE (hasText (withoutFeedback, "Mute the input"));
}

TEST_F (AudioSettingsPanelTest, ShowsJACKWhenItsServerStartedAfterTheProgram)
{
    startWithoutDevices();
    // Set after the first scan, which found no JACK devices, so a new scan is needed before
    // "system" can be seen.
    jackServerRuns = true;
    veln::AudioSettingsPanel panel (manager, muted, true, 2, 2);
    // Checked before messages are delivered: making the panel must itself have switched the type.
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    deliverChangeMessages();
    EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, "system");
    EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "system");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
}

TEST_F (AudioSettingsPanelTest, ChoosingJACKPicksItsSystemPortsNotNone)
{
    startWithoutDevices();
    veln::AudioSettingsPanel panel (manager, muted, true, 2, 2);
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), "ALSA");

    // The server starts while the dialog is open; the device type is chosen as its box does.
    jackServerRuns = true;
    manager.setCurrentAudioDeviceType ("JACK", true);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, ""); // the manager's own choice
    deliverChangeMessages();
    EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, "system");
    EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "system");
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    // These are the sets handed to open(), so they show that two channels each way were really
    // opened, beyond the names in the setup.
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    // A device the user set to none afterwards stays none.
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = {};
    setup.outputDeviceName = {};
    // This sends another change message. If the panel picked ports at each change, "system" would
    // come back here.
    manager.setAudioDeviceSetup (setup, true);
    deliverChangeMessages();
    EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "");
}
} // namespace
