// The editor from the keyboard: Tab and Shift-Tab visit every control in reading order with the
// ring showing, keys typed into the real window (xdotool) press switches and step knobs, and
// Escape closes the menus and the save dialog.
#include "XdotoolSupport.h"
#include "editor/AudioInputStatus.h"
#include "presets/menu/PresetMenu.h"

using namespace editortest;

namespace
{
// Drives the editor from the keyboard inside a real desktop window, because key presses travel
// through the window's peer. One list of controls in Tab order serves as the expected path: the
// tests walk it forwards and backwards, use its positions to reach a knob and a switch, and insert
// the input prompts into it. Most keys are handed to the peer in process, while one test types
// through the X server and therefore has to retry when the focus is lost. Menus and dialogs are
// opened from their controls or directly, closed by key, and then checked to have left the preset
// unchanged.
class KeyboardNavigationTest : public EditorFixture
{
protected:
    // The editor must be on the desktop before press() is used, since only then does it have a
    // peer. The short run of the message loop lets the window appear and settle before a test asks
    // for the focus.
    VelnEditor& openOnDesktop()
    {
        auto& e = openEditor();
        e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        e.setVisible (true);
        e.toFront (true);
        runFor (100);
        return e;
    }

    /** The controls in the order Tab visits them, each with whether it shows its focus ring. */
    std::vector<std::pair<juce::Component*, std::function<bool()>>> readingOrder()
    {
        auto& c = content();
        std::vector<std::pair<juce::Component*, std::function<bool()>>> order;
        // The component that takes the focus and the object that reports the ring are passed
        // separately. The closure keeps a reference to the ring's owner, so the list is valid only
        // while this editor stays open.
        const auto add = [&order] (juce::Component& comp, auto& ringOwner) {
            order.emplace_back (&comp, [&ringOwner] { return ringOwner.showsFocusRing(); });
        };

        // The quality switch comes first although it is the header's last child, so the Tab order
        // does not simply follow the child order. The list holds 17 stops, and tests below rely on
        // index 6 being the reduction knob and 13 KEEP BREATHS.
        add (c.qualitySwitch, c.qualitySwitch);
        add (c.presetBox, c.presetBox);
        add (c.header.prevButton, c.header.prevButton);
        add (c.header.nextButton, c.header.nextButton);
        add (c.header.themeToggle, c.header.themeToggle);
        add (c.header.menuButton, c.header.menuButton);
        add (c.reductionKnob.slider, c.reductionKnob.slider);
        add (c.learnButton, c.learnButton);
        add (c.autoSwitch, c.autoSwitch);

        // The focus lands on the slider inside each knob, not on the knob component around it.
        for (auto* knob : { &c.thresholdKnob, &c.sensitivityKnob, &c.smoothKnob, &c.breathKnob })
            add (knob->slider, knob->slider);

        for (auto* toggle : { &c.keepBreathsToggle, &c.listenToggle, &c.humCutToggle, &c.compareToggle })
            add (*toggle, *toggle);

        return order;
    }

    static bool press (juce::Component& window, const juce::KeyPress& key)
    {
        // The peer offers the key to the focused component and its parents, and moves the focus
        // itself if nobody takes a Tab. The result is true when the key was used or the focus
        // moved.
        return window.getPeer()->handleKeyPress (key);
    }

    // Gives the value in the parameter's own range, not the normalised 0 to 1. The id must exist,
    // as the lookup returns null for an unknown one.
    float raw (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }
};

juce::String nameOf (juce::Component* c)
{
    // Null is a normal case here: no component has the focus when the window has lost it, and the
    // failure messages still need a text.
    if (c == nullptr)
        return "nothing";

    return c->getTitle().isNotEmpty() ? c->getTitle() : juce::String (typeid (*c).name());
}

} // namespace

TEST_F (KeyboardNavigationTest, TabVisitsEveryControlInReadingOrderAndShiftTabGoesBack)
{
    auto& e = openOnDesktop();
    e.grabKeyboardFocus();
    // The editor itself must hold the focus, not a child, or the first Tab would not land on stop
    // 0.
    ASSERT_TRUE (e.hasKeyboardFocus (false));

    const auto order = readingOrder();
    const juce::KeyPress tab (juce::KeyPress::tabKey);
    const juce::KeyPress backTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

    for (size_t i = 0; i < order.size(); ++i)
    {
        ASSERT_TRUE (press (e, tab));
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // This stops the test at the first wrong stop, because every later one would be shifted
        // and only repeat the failure.
        ASSERT_EQ (focused, order[i].first) << "stop " << i << ": " << nameOf (order[i].first)
                                            << " expected, the focus is on " << nameOf (juce::Component::getCurrentlyFocusedComponent());
        EXPECT_TRUE (order[i].second()) << nameOf (order[i].first) << " shows no focus ring";
    }

    // Past the last control it starts again; Shift-Tab from the first goes to the last.
    ASSERT_TRUE (press (e, tab));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), order.front().first)
        << "the focus is on " << nameOf (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_TRUE (press (e, backTab));

    // From the editor's own focus Shift-Tab starts at the last control.
    e.grabKeyboardFocus();
    ASSERT_TRUE (press (e, backTab));

    // The index is tested before it is decremented, so the body sees 16 down to 0 and the unsigned
    // counter never wraps inside it. Each pass checks the stop reached by the previous press, then
    // moves on.
    for (size_t i = order.size(); i-- > 0;)
    {
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), order[i].first)
            << "back at stop " << i << ": " << nameOf (order[i].first);
        ASSERT_TRUE (press (e, backTab));
    }
}

TEST_F (KeyboardNavigationTest, KeysTypedIntoTheWindowPressSwitchesAndStepKnobs)
{
    juce::ChildProcess probe;
    // A missing tool is reported here at once, rather than as a key that never arrives.
    ASSERT_TRUE (probe.start ("xdotool version") && probe.waitForProcessToFinish (5000) && probe.getExitCode() == 0)
        << "xdotool is needed (scripts/install-packages.sh installs it)";

    auto& e = openOnDesktop();
    ASSERT_TRUE (runUntil ([&e] { return e.getPeer() != nullptr; }, 3000));
    e.grabKeyboardFocus();
    // On Linux the native handle is the X window id, which xdotool takes as a decimal number.
    const auto windowId = juce::String ((juce::pointer_sized_int) e.getPeer()->getNativeHandle());

    // Other suites open windows on the same display and can take the X focus away between two
    // keys, which leaves no component focused: a key that then missed its target is sent again
    // once the focus is back where the previous key left it.
    juce::Component* before = &e;
    // Sends one key and waits until the focus is where it should be and done() holds, with up to
    // three attempts. For Tab the focus alone is the proof, so done() can be constant; a key that
    // leaves the focus in place needs a done() that sees its effect.
    const auto key = [&] (const char* name, juce::Component* expectedFocus, std::function<bool()> done) {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (juce::Component::getCurrentlyFocusedComponent() != before)
                before->grabKeyboardFocus();

            // A failure of xdotool itself ends the attempts, since only a lost focus is worth a
            // retry.
            if (! xdotool ({ "key", "--window", windowId, name }))
                return false;

            if (runUntil ([&] { return juce::Component::getCurrentlyFocusedComponent() == expectedFocus && done(); }, 3000))
            {
                // Moves on only after success, so that a retry always starts from the last stop
                // that was confirmed.
                before = expectedFocus;
                return true;
            }
        }

        return false;
    };

    const auto order = readingOrder();
    const auto always = [] { return true; };

    // Seven stops to the large knob and two pages up: a fifth of its travel.
    auto& dial = content().reductionKnob.slider;
    const auto start = dial.valueToProportionOfLength (raw ("reduction"));

    for (size_t i = 0; i < 7; ++i)
        ASSERT_TRUE (key ("Tab", order[i].first, always)) << "Tab to " << nameOf (order[i].first);

    // A page is a tenth of the travel, and each limit lies half a page below its target. After one
    // page the knob is at start + 0.1, which passes 0.05 but not 0.15, so the second wait cannot
    // be satisfied by the first key.
    ASSERT_TRUE (key ("Page_Up", &dial, [&] { return dial.valueToProportionOfLength (raw ("reduction")) > start + 0.05; }));
    ASSERT_TRUE (key ("Page_Up", &dial, [&] { return dial.valueToProportionOfLength (raw ("reduction")) > start + 0.15; }));
    // The tolerance is far smaller than a page, so a key that was lost or counted twice fails
    // here.
    EXPECT_NEAR (dial.valueToProportionOfLength (raw ("reduction")), start + 0.2, 0.011);

    // Seven more to KEEP BREATHS, and Space.
    for (size_t i = 7; i < 14; ++i)
        ASSERT_TRUE (key ("Tab", order[i].first, always)) << "Tab to " << nameOf (order[i].first);

    ASSERT_EQ (order[13].first, &content().keepBreathsToggle);
    // The starting state is read rather than assumed, so the test only asks that Space changes it.
    const auto keepBreaths = raw ("keepBreaths");
    ASSERT_TRUE (key ("space", order[13].first, [&] { return raw ("keepBreaths") != keepBreaths; })) << "KEEP BREATHS did not switch";
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &content().keepBreathsToggle);
    EXPECT_TRUE (content().keepBreathsToggle.showsFocusRing());
}

TEST_F (KeyboardNavigationTest, EscapeClosesTheOptionsMenuThePresetMenuAndTheSaveDialog)
{
    auto& e = openOnDesktop();
    e.grabKeyboardFocus();

    for (auto* opener : std::initializer_list<juce::Component*> { &content().header.menuButton, &content().presetBox })
    {
        SCOPED_TRACE (nameOf (opener));
        opener->grabKeyboardFocus();
        // The opener gets Return directly, without the peer, and must report the key as used.
        ASSERT_TRUE (opener->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        auto* menu = topModal();
        ASSERT_NE (menu, nullptr) << "Return opened no menu";
        menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // The menu may close only after messages have been handled, so its disappearance is
        // awaited.
        ASSERT_TRUE (runUntil ([] { return topModal() == nullptr; }, 3000)) << "Escape left the menu open";
    }

    const auto presetName = processor->presets.currentName();
    auto* dialog = showSavePresetDialog (processor->presets, &content().presetBox, {});
    // Becomes null when the dialog is deleted, which the raw pointer could not show.
    juce::Component::SafePointer<juce::AlertWindow> safe (dialog);
    // The name field has to take the focus by itself, and the step to SAVE below starts from it.
    ASSERT_TRUE (runUntil ([dialog] { return dialog->getTextEditor ("name")->hasKeyboardFocus (false); }, 3000));

    // Tab moves on to SAVE, which shows that it has the focus.
    auto* save = dynamic_cast<juce::Button*> (dialog->getChildComponent (dialog->getNumChildComponents() - 2));
    ASSERT_NE (save, nullptr);
    ASSERT_EQ (save->getButtonText(), "SAVE");
    // Taken before the focus arrives, so that the two pictures differ only by what the focus
    // changes.
    const auto unfocused = save->createComponentSnapshot (save->getLocalBounds(), true, 1.0f);
    dialog->getTextEditor ("name")->moveKeyboardFocusToSibling (true);
    ASSERT_TRUE (save->hasKeyboardFocus (false));
    const auto focused = save->createComponentSnapshot (save->getLocalBounds(), true, 1.0f);
    int differing = 0;

    for (int y = 0; y < focused.getHeight(); ++y)
        for (int x = 0; x < focused.getWidth(); ++x)
            differing += focused.getPixelAt (x, y) != unfocused.getPixelAt (x, y) ? 1 : 0;

    // The limit is the button's perimeter. On a 100 by 30 button it is 260 pixels, while an
    // outline one pixel wide has 256, so a ring must be thicker than that to pass.
    EXPECT_GT (differing, 2 * (focused.getWidth() + focused.getHeight())) << "no focus ring on the dialog button";

    // The dialog is a window of its own, and press() needs its peer, not the editor's.
    ASSERT_TRUE (runUntil ([dialog] { return dialog->getPeer() != nullptr; }, 3000));
    ASSERT_TRUE (press (*dialog, juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (runUntil ([&safe] { return safe == nullptr; }, 3000)) << "Escape left the dialog open";
    EXPECT_EQ (processor->presets.currentName(), presetName);
}

// The input prompts take their place in reading order: the notice over the spectrum after the
// header (the left panel before the right), the badge over the meters after the last switch.
TEST_F (KeyboardNavigationTest, TheInputPromptsAreInReadingOrder)
{
    // The input is always muted here, so the device alone decides the prompt: the notice without
    // one, the badge with one.
    struct Status final : public AudioInputStatus
    {
        bool hasInputDevice() const override { return device; }
        bool isInputMuted() const override { return true; }
        void unmuteInput() override {}
        void showAudioSettings() override {}
        bool device = false;
    } status;
    AudioInputStatus::setCurrent (&status);
    struct Unset
    {
        // Runs when the test ends, also after a failed assertion. It is declared after the status
        // and so destroyed first, which clears the pointer before the object it points to is gone.
        ~Unset() { AudioInputStatus::setCurrent (nullptr); }
    } unset;

    auto& e = openOnDesktop();
    auto& c = content();
    struct Case
    {
        bool device;
        juce::Component* prompt;
        juce::Component* after;
    };
    const Case cases[] = { { false, &c.inputNotice.settingsButton, &c.header.menuButton },
                           { true, &c.mutedBadge, &c.compareToggle } };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (nameOf (k.prompt));
        status.device = k.device;
        // Brings the prompts up to date at once instead of waiting for a tick.
        c.updateDisplays();
        ASSERT_TRUE (k.prompt->isShowing());

        std::vector<juce::Component*> expected;

        // The prompt is inserted right after its neighbour: the notice becomes stop 6, behind the
        // options button at 5, and the badge becomes stop 17, behind the last switch at 16.
        for (auto& stop : readingOrder())
        {
            expected.push_back (stop.first);

            if (stop.first == k.after)
                expected.push_back (k.prompt);
        }

        // Each case starts again from the editor's own focus, so the first Tab reaches stop 0
        // whatever the previous case left.
        e.grabKeyboardFocus();

        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_TRUE (press (e, juce::KeyPress (juce::KeyPress::tabKey)));
            ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), expected[i])
                << "stop " << i << ": " << nameOf (expected[i]) << " expected, the focus is on "
                << nameOf (juce::Component::getCurrentlyFocusedComponent());
        }
    }
}

// Space presses the focused button of a dialog, as Return does and as on the window's own controls:
// the preset dialogs and the framework's message boxes in the kit's look.
TEST_F (KeyboardNavigationTest, SpacePressesTheFocusedDialogButton)
{
    openOnDesktop();
    const auto presetName = processor->presets.currentName();
    // Neither button of the box answers -1, so that value at the end would mean the callback never
    // ran.
    int answer = -1;
    const std::function<void()> openers[] = {
        [this] { showSavePresetDialog (processor->presets, &content().presetBox, {}); },
        [this, &answer] {
            juce::AlertWindow::showAsync (juce::MessageBoxOptions::makeOptionsOkCancel (juce::MessageBoxIconType::QuestionIcon,
                                                                                        "Question", "Go on?", "GO", "CANCEL",
                                                                                        &content()),
                                          [&answer] (int result) { answer = result; });
        },
    };

    for (const auto& open : openers)
    {
        open();
        juce::AlertWindow* dialog = nullptr;
        // The box is shown asynchronously, so it is looked for until it is the top modal
        // component. The cast skips any modal component of another kind.
        ASSERT_TRUE (runUntil ([&dialog] { return (dialog = dynamic_cast<juce::AlertWindow*> (topModal())) != nullptr; }, 3000));
        juce::Component::SafePointer<juce::AlertWindow> safe (dialog);
        ASSERT_TRUE (runUntil ([dialog] { return dialog->getPeer() != nullptr; }, 3000));

        auto* cancel = dialog->getButton (1);
        ASSERT_EQ (cancel->getButtonText(), "CANCEL");
        // The save dialog starts with the focus in its name field, where Space would be typed as
        // text instead of pressing a button.
        cancel->grabKeyboardFocus();
        ASSERT_TRUE (runUntil ([cancel] { return cancel->hasKeyboardFocus (false); }, 3000));
        EXPECT_TRUE (press (*dialog, juce::KeyPress (juce::KeyPress::spaceKey)));
        ASSERT_TRUE (runUntil ([&safe] { return safe == nullptr; }, 3000)) << "Space left the dialog open";
    }

    EXPECT_EQ (processor->presets.currentName(), presetName);
    EXPECT_EQ (answer, 0); // CANCEL
}
