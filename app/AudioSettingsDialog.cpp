/*
 * Builds the audio settings panel around JUCE's device selector and shows it in a modal window
 * that deletes itself. The panel makes sure a device type is current, then listens to the device
 * manager: when the type changes and no device is named, it rescans and picks the first ones. The
 * selector's height drives the panel's, through childBoundsChanged and fitHeight. Focus changes
 * are remembered so the window can hand the keyboard back to the control that last had it.
 */
#include "app/AudioSettingsDialog.h"

#include "voq/FocusRing.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

namespace veln
{
namespace
{
constexpr int margin = 20;
constexpr int titleHeight = 34;
constexpr int rowHeight = 28;

bool hasDevices (juce::AudioIODeviceType& type)
{
    return ! type.getDeviceNames (true).isEmpty() || ! type.getDeviceNames (false).isEmpty();
}

// The device a type offers first: JACK's "system" ports when there are some.
juce::String firstDevice (juce::AudioIODeviceType& type, bool input)
{
    // The names come from the type's last scan, so chooseFirstDevices rescans before calling this.
    const auto names = type.getDeviceNames (input);

    if (names.contains ("system"))
        return "system";

    // The default index is clamped to the list: with three names, -1 becomes 0 and 5 becomes 2.
    // The empty list goes first because the upper bound would be -1.
    return names.isEmpty() ? juce::String() : names[juce::jlimit (0, names.size() - 1, type.getDefaultDeviceIndex (input))];
}

juce::AudioIODeviceType* findType (juce::AudioDeviceManager& manager, const juce::String& name)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}
} // namespace

juce::String preferredDeviceType (juce::AudioDeviceManager& manager)
{
    if (auto* jack = findType (manager, "JACK"))
    {
        jack->scanForDevices(); // a server started since the last look counts
        if (hasDevices (*jack))
            return "JACK";
    }

    // Unlike JACK, ALSA is taken without asking whether it has devices.
    if (findType (manager, "ALSA") != nullptr)
        return "ALSA";

    const auto& types = manager.getAvailableDeviceTypes();
    return types.isEmpty() ? juce::String() : types.getFirst()->getTypeName();
}

// The zero minimums let either direction have no channels; the flags leave out MIDI, pair channels
// in stereo and show rate and buffer size without an extra button.
AudioSettingsPanel::AudioSettingsPanel (juce::AudioDeviceManager& m, juce::Value& muteInput, bool inputCanFeedBack, int maxInputs,
                                        int maxOutputs)
    : manager (m),
      selector (m, 0, maxInputs, 0, maxOutputs, false, false, true, false)
{
    setOpaque (true);

    // Never an empty device type; the one chosen here starts on its first devices too.
    if (manager.getCurrentAudioDeviceType().isEmpty())
        if (const auto type = preferredDeviceType (manager); type.isNotEmpty())
        {
            manager.setCurrentAudioDeviceType (type, true);
            chooseFirstDevices (true);
        }

    // Recorded after the choice above, so the change message it causes finds the type unchanged
    // and leaves the devices alone.
    shownType = manager.getCurrentAudioDeviceType();

    // Only here does the button become visible; resized and fitHeight test that to leave out its
    // row.
    if (inputCanFeedBack)
    {
        muteButton.getToggleStateValue().referTo (muteInput);
        muteButton.setClickingTogglesState (true);
        muteButton.setTooltip ("While muted, nothing of the input reaches the output, so speakers near the microphone cannot howl");
        voq::pressWithSpace (muteButton);
        addAndMakeVisible (muteButton);
        muteLabel.setJustificationType (juce::Justification::centredRight);
        muteLabel.attachToComponent (&muteButton, true);
    }

    selector.setItemHeight (rowHeight);
    addAndMakeVisible (selector);
    closeButton.getProperties().set ("primary", true);
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    voq::pressWithSpace (closeButton);
    addAndMakeVisible (closeButton);

    manager.addChangeListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // The height is provisional: fitHeight needs the width first and then sets the real height.
    setSize (560, 400);
    fitHeight();
}

AudioSettingsPanel::~AudioSettingsPanel()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    manager.removeChangeListener (this);
}

void AudioSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The manager also reports device, rate and buffer changes. Only a new type passes, so
    // choosing no device within the same type stays as chosen.
    if (manager.getCurrentAudioDeviceType() != shownType)
    {
        shownType = manager.getCurrentAudioDeviceType();
        chooseFirstDevices (false);
    }
}

void AudioSettingsPanel::chooseFirstDevices (bool replacing)
{
    auto setup = manager.getAudioDeviceSetup();

    // One named device is enough to keep the setup, so an output-only choice is not given an
    // input.
    if (! replacing && (setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty()))
        return;

    // The manager chose from the devices it knew at the start, when the type may have had none.
    auto* type = manager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return;

    type->scanForDevices();
    const auto input = firstDevice (*type, true), output = firstDevice (*type, false);

    if ((input.isNotEmpty() || output.isNotEmpty()) && (input != setup.inputDeviceName || output != setup.outputDeviceName))
    {
        setup.inputDeviceName = input;
        setup.outputDeviceName = output;
        // Channel choices made for the old devices may not fit the new ones, so both directions go
        // back to their defaults.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        manager.setAudioDeviceSetup (setup, true);
    }
}

void AudioSettingsPanel::paint (juce::Graphics& g)
{
    const auto& p = voq::palette();
    // The panel is opaque, so it must fill the corners that the rounded shape leaves uncovered.
    g.fillAll (p.background);
    voq::drawPanel (g, getLocalBounds().toFloat().reduced (6.0f), 12.0f);
    g.setColour (p.text);
    voq::drawTrackedText (g, "AUDIO SETTINGS", { (float) margin, 12.0f, (float) getWidth() - 2.0f * margin, (float) titleHeight },
                          voq::makeFont (13.0f, 2), 2.0f, juce::Justification::centredLeft);
}

void AudioSettingsPanel::paintOverChildren (juce::Graphics& g)
{
    // The stock controls draw no focus of their own.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        voq::drawFocusRing (g, getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (3.0f), 5.0f);
}

void AudioSettingsPanel::resized()
{
    auto area = getLocalBounds().reduced (margin);
    area.removeFromTop (titleHeight);

    // At 560 wide the area is 520, so the button starts 182 in and is 312 wide, leaving the space
    // before it to the attached label.
    if (muteButton.isVisible())
    {
        // In line with the selector's controls.
        muteButton.setBounds (area.removeFromTop (rowHeight).withTrimmedLeft (area.proportionOfWidth (0.35f)).withWidth (area.proportionOfWidth (0.6f)));
        area.removeFromTop (6);
    }

    closeButton.setBounds (area.removeFromBottom (36).removeFromRight (120));
    area.removeFromBottom (8);
    selector.setBounds (area.getX(), area.getY(), area.getWidth(), selector.getHeight());
}

void AudioSettingsPanel::childBoundsChanged (juce::Component* child)
{
    if (child == &selector)
        fitHeight();
}

void AudioSettingsPanel::fitHeight()
{
    // Setting the selector's bounds below can call childBoundsChanged, which comes back here; the
    // flag ends that loop.
    if (fitting)
        return;

    const juce::ScopedValueSetter<bool> once (fitting, true);
    // The selector sets its own height to what it shows; the panel grows or shrinks around it.
    selector.setBounds (selector.getBounds().withWidth (getWidth() - 2 * margin));
    // Adds up what resized takes off, so the two must change together: the selector's height plus
    // 152 with the mute row, or 118 without it.
    const auto height = 2 * margin + titleHeight + (muteButton.isVisible() ? rowHeight + 6 : 0) + selector.getHeight() + 8 + 36;
    setSize (getWidth(), height);
    // setSize lays out only when the size changes; this covers an unchanged height.
    resized();
}

void AudioSettingsPanel::globalFocusChanged (juce::Component* focused)
{
    // Focus that leaves the panel does not clear the last control, which restoreFocus needs when
    // the window is activated again.
    if (focused != nullptr && isParentOf (focused))
        lastFocused = focused;

    repaint();
}

void AudioSettingsPanel::restoreFocus()
{
    // The pointer is null once the control is deleted, and a hidden control cannot take the focus;
    // both cases fall through to the first control.
    if (lastFocused != nullptr && lastFocused->isShowing())
    {
        lastFocused->grabKeyboardFocus();
        return;
    }

    if (auto traverser = createKeyboardFocusTraverser())
        if (auto* first = traverser->getDefaultComponent (this))
            first->grabKeyboardFocus();
}

namespace
{
/** The dialog's window: as the framework's own, but a window given the keyboard focus (by the
    window manager or a click on its frame) hands it on to the panel's controls, which the
    window itself would otherwise keep, so Tab would go nowhere. */
class AudioSettingsWindow final : public juce::DialogWindow
{
public:
    explicit AudioSettingsWindow (std::unique_ptr<AudioSettingsPanel> panel)
        : juce::DialogWindow ("Audio Settings", voq::palette().background, true, true)
    {
        panel->onClose = [this] { closeButtonPressed(); };
        // The window owns the panel from here and, with true, follows its size when fitHeight
        // changes it.
        setContentOwned (panel.release(), true);
        setUsingNativeTitleBar (true);
        setResizable (false, false);
        centreWithSize (getWidth(), getHeight());
    }

    // Hiding ends the modal state, which then deletes the window and its panel.
    void closeButtonPressed() override { setVisible (false); }

    void focusGained (FocusChangeType) override
    {
        if (auto* panel = dynamic_cast<AudioSettingsPanel*> (getContentComponent()))
            panel->restoreFocus();
    }
};
} // namespace

void showAudioSettingsDialog (juce::AudioDeviceManager& manager, juce::Value& muteInput, bool inputCanFeedBack, int maxInputs,
                              int maxOutputs)
{
    auto* window = new AudioSettingsWindow (std::make_unique<AudioSettingsPanel> (manager, muteInput, inputCanFeedBack, maxInputs, maxOutputs));
    // Deleted when it closes.
    window->enterModalState (true, nullptr, true);
    // The window may be closed before the queued call runs; the safe pointer is then null and
    // nothing happens.
    juce::Component::SafePointer<juce::Component> shown (window);

    // Once the window is on the screen, the keyboard starts at its first control.
    juce::MessageManager::callAsync ([shown] {
        if (auto* dialog = dynamic_cast<AudioSettingsWindow*> (shown.getComponent()))
            if (auto* panel = dynamic_cast<AudioSettingsPanel*> (dialog->getContentComponent()))
                panel->restoreFocus();
    });
}
} // namespace veln
