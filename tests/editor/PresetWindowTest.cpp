// Managing presets in a real window as a user does it: the pointer and keys go through the X
// server (xdotool). Dragging a knob marks the preset box; the box's menu, driven by keys, deletes
// the user preset in force into the trash after its question is answered.
#include "XdotoolSupport.h"
#include "presets/menu/PresetBox.h"

using namespace editortest;

namespace
{
class PresetWindowTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        juce::File (juce::String (testing_home::sandboxPath())).getChildFile (".local").deleteRecursively();
        EditorFixture::TearDown();
    }
};

/** The centre of a component on the screen, as xdotool's arguments. */
juce::StringArray screenCentreOf (juce::Component& c, int dy = 0)
{
    const auto p = c.localPointToGlobal (c.getLocalBounds().getCentre()).translated (0, dy);
    return { juce::String (p.x), juce::String (p.y) };
}
} // namespace

TEST_F (PresetWindowTest, DraggingAKnobMarksTheBoxAndTheMenuDeletesThePresetInForce)
{
    juce::ChildProcess probe;
    ASSERT_TRUE (probe.start ("xdotool version") && probe.waitForProcessToFinish (5000) && probe.getExitCode() == 0)
        << "xdotool is needed (scripts/install-packages.sh installs it)";

    const auto mine = writePresetFile ("Mine");
    ASSERT_TRUE (processor->presets.loadUserPreset (mine));

    auto& e = openEditor();
    e.setTopLeftPosition (0, 0);
    e.addToDesktop (0);
    e.setVisible (true);
    e.toFront (true);
    ASSERT_FALSE (windowIdOf (e).isEmpty());
    runFor (300);

    auto& content = e.getContent();
    auto& box = content.presetBox;
    ASSERT_TRUE (runUntil ([&box] { return box.getDisplayedName() == "Mine"; }, 3000));
    EXPECT_FALSE (box.isMarkedModified());

    // A drag upwards on REDUCTION raises it: the box marks the preset as changed.
    auto drag = juce::StringArray { "mousemove", "--sync" };
    drag.addArray (screenCentreOf (content.reductionKnob));
    drag.addArray ({ "mousedown", "1", "mousemove", "--sync" });
    drag.addArray (screenCentreOf (content.reductionKnob, -60));
    drag.addArray ({ "mouseup", "1" });
    const auto before = processor->parameters.getRawParameterValue ("reduction")->load();
    ASSERT_TRUE (xdotool (drag));
    ASSERT_TRUE (runUntil ([&] { return processor->parameters.getRawParameterValue ("reduction")->load() != before; }, 5000))
        << "the drag did not reach the knob";
    EXPECT_TRUE (runUntil ([&box] { return box.isMarkedModified(); }, 3000)) << "no mark after the drag";
    EXPECT_EQ (box.getDisplayedName(), "Mine");

    // A click on the box opens its menu; from the bottom, "Open presets folder" then "Delete...".
    auto click = juce::StringArray { "mousemove", "--sync" };
    click.addArray (screenCentreOf (box));
    click.addArray ({ "click", "1" });
    ASSERT_TRUE (xdotool (click));
    ASSERT_TRUE (runUntil ([] { return dynamic_cast<juce::AlertWindow*> (topModal()) == nullptr && topModal() != nullptr; }, 5000))
        << "the menu did not open";

    const auto menuWindow = windowIdOf (*topModal());
    ASSERT_TRUE (xdotool ({ "key", "--window", menuWindow, "--delay", "60", "Up", "Up", "Return" }));

    juce::Component::SafePointer<juce::AlertWindow> question;
    ASSERT_TRUE (runUntil ([&question] {
        question = dynamic_cast<juce::AlertWindow*> (topModal());
        return question != nullptr;
    },
                           5000))
        << "no question before deleting";
    EXPECT_EQ (question->getTitle(), "Delete preset");
    EXPECT_TRUE (mine.existsAsFile());

    // Keys sent before the question's window is up and focused would be lost.
    ASSERT_TRUE (runUntil ([&question] { return question == nullptr || (question->isShowing() && question->hasKeyboardFocus (true)); }, 5000))
        << "the question does not have the keyboard focus";
    ASSERT_NE (question, nullptr);

    ASSERT_TRUE (xdotool ({ "key", "--window", windowIdOf (*question), "Return" }));
    ASSERT_TRUE (runUntil ([&question] { return question == nullptr; }, 5000));
    settle(); // the delete runs once the question is gone

    EXPECT_FALSE (mine.exists());
    EXPECT_TRUE (juce::File (juce::String (testing_home::sandboxPath())).getChildFile (".local/share/Trash/files/Mine.voqp").existsAsFile());
    EXPECT_TRUE (juce::File (juce::String (testing_home::sandboxPath())).getChildFile (".local/share/Trash/info/Mine.voqp.trashinfo").existsAsFile());
}
