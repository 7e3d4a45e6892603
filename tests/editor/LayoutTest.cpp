// The content's component tree and layout, the header's layout, the window's scaling and limits.
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
// Pins the editor's geometry at the 1100 by 700 design size and shows how the window relates to
// it. The content keeps that size at every window width, and a transform alone scales it, so the
// fixed numbers here are design coordinates and not screen pixels. Further tests cover the size
// limits, the stored width, which component receives a click, and the link between controls and
// parameters in both directions.
class LayoutTest : public EditorFixture
{};

TEST_F (LayoutTest, ContentChildrenFollowTheLayoutTableInOrder)
{
    auto& c = openEditor().getContent();

    struct Expected
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // The order matters as much as the bounds: JUCE paints later children on top, so a new child
    // has to be entered at its place in the stack.
    const Expected table[] = {
        { &c.header, { 0, 0, 1100, 92 } },
        { &c.spectrum, { 31, 119, 698, 318 } },
        { &c.learnButton, { 780, 382, 180, 44 } },
        { &c.autoSwitch, { 972, 382, 86, 44 } },
        { &c.reductionKnob, { 818, 122, 200, 240 } },
        { &c.thresholdKnob, { 46, 484, 118, 158 } },
        { &c.sensitivityKnob, { 196, 484, 118, 158 } },
        { &c.smoothKnob, { 346, 484, 118, 158 } },
        { &c.breathKnob, { 496, 484, 118, 158 } },
        { &c.keepBreathsToggle, { 684, 492, 190, 22 } },
        { &c.listenToggle, { 684, 530, 190, 22 } },
        { &c.humCutToggle, { 684, 568, 190, 22 } },
        { &c.compareToggle, { 684, 606, 190, 22 } },
        { &c.inMeter, { 878, 490, 40, 148 } },
        { &c.grMeter, { 928, 490, 40, 148 } },
        { &c.outMeter, { 978, 490, 40, 148 } },
    };

    // Then the two input prompts, on top and hidden unless the application asks for them.
    ASSERT_EQ (c.getNumChildComponents(), (int) std::size (table) + 2);

    for (int i = 0; i < (int) std::size (table); ++i)
    {
        EXPECT_EQ (c.getChildComponent (i), table[i].component) << "child " << i;
        EXPECT_EQ (table[i].component->getBounds(), table[i].bounds) << "child " << i;
        EXPECT_TRUE (table[i].component->isVisible()) << "child " << i;
    }

    // The latency switch sits in the header, at its left, before the preset box in the Tab ring.
    EXPECT_EQ (c.qualitySwitch.getParentComponent(), &c.header);
    // These bounds are relative to the header. It sits at the content's origin, so they read the
    // same in content coordinates.
    EXPECT_EQ (c.qualitySwitch.getBounds(), juce::Rectangle<int> (118, 28, 150, 34));
    EXPECT_TRUE (c.qualitySwitch.isVisible());

    EXPECT_EQ (c.getChildComponent ((int) std::size (table)), &c.inputNotice);
    EXPECT_EQ (c.getChildComponent ((int) std::size (table) + 1), &c.mutedBadge);
    EXPECT_FALSE (c.inputNotice.isVisible());
    EXPECT_FALSE (c.mutedBadge.isVisible());
}

TEST_F (LayoutTest, HeaderPlacesItsControlsFromTheRightEdge)
{
    auto& h = openEditor().getContent().header;

    // The row is laid out from the right with 8 pixels between controls. The options button ends
    // at 1078, 22 short of the edge; the theme switch ends at 974 + 62 = 1036, and the next button
    // at 932 + 34 = 966.
    EXPECT_EQ (h.menuButton.getBounds(), juce::Rectangle<int> (1044, 28, 34, 34));
    EXPECT_EQ (h.themeToggle.getBounds(), juce::Rectangle<int> (974, 28, 62, 34));
    EXPECT_EQ (h.nextButton.getBounds(), juce::Rectangle<int> (932, 28, 34, 34));
    EXPECT_EQ (h.prevButton.getBounds(), juce::Rectangle<int> (890, 28, 34, 34));
    EXPECT_EQ (h.presetBox.getBounds(), juce::Rectangle<int> (682, 28, 200, 34));

    // Children in the order preset box, previous, next, theme switch, options, then the
    // product's latency switch at the left.
    ASSERT_EQ (h.getNumChildComponents(), 6);
    EXPECT_EQ (h.getChildComponent (0), &h.presetBox);
    EXPECT_EQ (h.getChildComponent (1), &h.prevButton);
    EXPECT_EQ (h.getChildComponent (2), &h.nextButton);
    EXPECT_EQ (h.getChildComponent (3), &h.themeToggle);
    EXPECT_EQ (h.getChildComponent (4), &h.menuButton);
    EXPECT_EQ (h.getChildComponent (5), &content().qualitySwitch);
}

TEST_F (LayoutTest, ContentStaysAtDesignSizeAndOnlyTheScaleFollowsTheWindow)
{
    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1100);
    EXPECT_EQ (e.getHeight(), 700);

    for (const int width : { 660, 880, 1100, 1321, 1760 })
    {
        // The width 1321 gives no whole height: 840.6 is rounded to 841. The scale still has to
        // come from the width alone, 1321 / 1100 = 1.2009, on both axes.
        const auto height = juce::roundToInt ((float) width * 700.0f / 1100.0f);
        // A plain setSize is not held to the limits, so 660 and 880 can be tried although they are
        // below the minimum of 990.
        e.setSize (width, height);

        EXPECT_EQ (e.getContent().getBounds(), juce::Rectangle<int> (0, 0, 1100, 700)) << width;
        const auto scale = (float) width / 1100.0f;
        const auto t = e.getContent().getTransform();
        EXPECT_NEAR (t.mat00, scale, 1.0e-6f) << width;
        EXPECT_NEAR (t.mat11, scale, 1.0e-6f) << width;

        // The reduction knob lands where the scale puts it.
        const auto knob = e.getLocalArea (&e.getContent().reductionKnob, e.getContent().reductionKnob.getLocalBounds());
        // At a width of 880 the scale is 0.8, so the knob's left edge is expected at 654.4. One
        // pixel of tolerance covers the rounding to whole pixels.
        EXPECT_NEAR ((float) knob.getX(), 818.0f * scale, 1.0f) << width;
        EXPECT_NEAR ((float) knob.getWidth(), 200.0f * scale, 1.0f) << width;
    }
}

TEST_F (LayoutTest, WindowSizeIsKeptBetween990And1760WideAtTheDesignAspect)
{
    auto& e = openEditor();

    // Both requests already have the design aspect, 3000 * 700 / 1100 = 1909, so only the size has
    // to change. The limits give 1760 by 1120 and 990 by 630.
    e.setBoundsConstrained ({ 0, 0, 3000, 1909 });
    EXPECT_EQ (e.getWidth(), 1760);
    EXPECT_EQ (e.getHeight(), 1120);

    e.setBoundsConstrained ({ 0, 0, 300, 191 });
    EXPECT_EQ (e.getWidth(), 990);
    EXPECT_EQ (e.getHeight(), 630);

    EXPECT_EQ (e.getContent().getWidth(), 1100);
    EXPECT_EQ (e.getContent().getHeight(), 700);
}

TEST_F (LayoutTest, WindowWidthIsKeptInTheProductsWidthFile)
{
    const auto file = voq::settingsFolder().getChildFile ("window_VOQ-VELN.txt");
    // Must be written before the editor opens, because the stored width sets the size it opens
    // with.
    file.replaceWithText ("1320");

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1320);

    // 880 is below the minimum for a constrained resize, yet it is stored exactly as set.
    e.setSize (880, 560);
    closeEditor(); // a pending width is written at once
    EXPECT_EQ (file.loadFileAsString(), "880");
}

TEST_F (LayoutTest, SpectrumLetsClicksThroughToTheContent)
{
    auto& c = openEditor().getContent();
    // This point is inside the spectrum's bounds, which span 31 to 729 across and 119 to 437 down,
    // and still the content is found.
    EXPECT_EQ (c.getComponentAt (200, 300), &c);
    EXPECT_EQ (c.getComponentAt (800, 400), &c.learnButton);
}

TEST_F (LayoutTest, ControlsAreBoundToTheirParameters)
{
    // Applied before the editor exists, so the controls have to take their values from the
    // parameters when they are created.
    processor->presets.applyFactoryPreset (6); // "Gentle Touch"
    auto& c = openEditor().getContent();

    EXPECT_FLOAT_EQ ((float) c.thresholdKnob.slider.getValue(), -80.0f);
    EXPECT_FLOAT_EQ ((float) c.reductionKnob.slider.getValue(), 9.0f);
    EXPECT_FLOAT_EQ ((float) c.breathKnob.slider.getValue(), 90.0f);

    // The synchronous notification carries the value to the parameter before the next line reads
    // it.
    c.smoothKnob.slider.setValue (72.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("smooth")->load(), 72.0f);

    clickCentre (c.listenToggle);
    EXPECT_GT (processor->parameters.getRawParameterValue ("listen")->load(), 0.5f);

    // The first click has to switch it off, which also shows that it was on after the preset was
    // loaded. The value 0.5 separates the two states.
    clickCentre (c.autoSwitch);
    EXPECT_LT (processor->parameters.getRawParameterValue ("auto")->load(), 0.5f);
    clickCentre (c.autoSwitch);
    EXPECT_GT (processor->parameters.getRawParameterValue ("auto")->load(), 0.5f);
}
} // namespace
