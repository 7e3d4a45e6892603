/*
 * Draws the preset box and funnels mouse, keyboard and accessibility presses into press(), which
 * calls onClick. The displayed name and the modified flag are the state shared by painting and the
 * accessibility value. Their setters repaint and send a value notification when something changed,
 * so a screen reader and the picture stay in step.
 */
#include "presets/menu/PresetBox.h"

#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

namespace voq
{
PresetBox::PresetBox()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setTitle ("Preset");
}

PresetBox::~PresetBox() = default;

// The hover state is not stored: paint asks for it, so entering and leaving must each trigger a
// repaint.
void PresetBox::mouseEnter (const juce::MouseEvent&) { repaint(); }
void PresetBox::mouseExit (const juce::MouseEvent&) { repaint(); }

void PresetBox::mouseUp (const juce::MouseEvent&) { press(); }

void PresetBox::press()
{
    if (onClick)
        onClick();
}

// Space, Return or the down arrow open the menu, as in a drop-down list.
bool PresetBox::keyPressed (const juce::KeyPress& key)
{
    // The comparison includes modifiers, so down with Shift held goes to the base class.
    if (key != juce::KeyPress (juce::KeyPress::downKey))
        return PressableComponent::keyPressed (key);

    press();
    return true;
}

namespace
{
// A drop-down list whose value is the preset's name; pressing it opens the menu.
class PresetBoxAccessibility final : public juce::AccessibilityHandler
{
public:
    // The handler and its value keep plain references to the box, which owns the handler and so
    // outlives it.
    explicit PresetBoxAccessibility (PresetBox& b)
        : juce::AccessibilityHandler (b, juce::AccessibilityRole::comboBox,
                                      juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                              [&b] { b.press(); }),
                                      { std::make_unique<Name> (b) })
    {
    }

private:
    struct Name final : public juce::AccessibilityTextValueInterface
    {
        explicit Name (PresetBox& b) : box (b) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override
        {
            return box.getDisplayedName() + (box.isMarkedModified() ? " (modified)" : "");
        }
        void setValueAsString (const juce::String&) override {}
        PresetBox& box;
    };
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> PresetBox::createAccessibilityHandler()
{
    return std::make_unique<PresetBoxAccessibility> (*this);
}

void PresetBox::setName (const juce::String& newName)
{
    if (newName == displayedName)
        return;

    displayedName = newName;
    repaint();
    notifyValueChanged (*this);
}

void PresetBox::setModified (bool differs)
{
    if (differs == modified)
        return;

    modified = differs;
    repaint();
    notifyValueChanged (*this);
}

void PresetBox::paint (juce::Graphics& g)
{
    const auto& p = palette();
    const auto& a = accents();

    // One pixel less, offset by half, puts the one-pixel outline on whole pixels: a width of 200
    // gives edges at 0.5 and 199.5.
    const auto w = (float) juce::jmax (getWidth() - 1, 0);
    const auto h = (float) juce::jmax (getHeight() - 1, 0);
    const juce::Rectangle<float> box (0.5f, 0.5f, w, h);

    g.setColour (p.control);
    g.fillRoundedRectangle (box, 9.0f);

    g.setColour (isMouseOver (false) ? a.accent.withAlpha ((juce::uint8) 0xb2) : p.border);
    g.drawRoundedRectangle (box, 9.0f, 1.0f);

    g.setFont (makeFont (12.0f, 0));
    // At width 200, w is 199 and tw 175, so the text area ends at 187.5. The name starting at 66.5
    // then gets 187.5 - 66.5 - 16 = 105.
    const auto tw = juce::jmax (w - 24.0f, 0.0f);
    const juce::Rectangle<float> textArea (12.5f, 0.5f, tw, h);

    g.setColour (p.textMuted);
    g.drawText ("PRESET", textArea, juce::Justification::centredLeft, true);

    // The name starts after the caption and stops short of the arrow.
    auto nameWidth = juce::jmax (juce::jmax (12.5f + tw - 66.5f, 0.0f) - 16.0f, 0.0f);

    // The mark keeps its place right after the name, which gives up the room it needs.
    const auto font = g.getCurrentFont();
    const auto markGap = 3.0f;
    const auto markWidth = modified ? juce::GlyphArrangement::getStringWidth (font, modifiedMark) : 0.0f;

    // With a mark 6 wide, those 105 shrink to 105 - 3 - 6 = 96.
    if (modified)
        nameWidth = juce::jmax (nameWidth - markGap - markWidth, 0.0f);

    g.setColour (p.text);
    g.drawText (displayedName, juce::Rectangle<float> (66.5f, 0.5f, nameWidth, h),
                juce::Justification::centredLeft, true);

    if (modified)
    {
        // A name 40 wide puts the mark at 66.5 + 40 + 3 = 109.5. A name too long for its room is
        // cut short, so its width is capped to keep the mark beside it.
        const auto drawnWidth = juce::jmin (juce::GlyphArrangement::getStringWidth (font, displayedName), nameWidth);
        g.setColour (a.accent);
        g.drawText (modifiedMark, juce::Rectangle<float> (66.5f + drawnWidth + markGap, 0.5f, markWidth + 2.0f, h),
                    juce::Justification::centredLeft, false);
    }

    g.setColour (p.textMuted);
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xbe")), textArea,
                juce::Justification::centredRight, false);

    if (showsFocusRing())
        drawFocusRing (g, getLocalBounds().toFloat(), 9.0f);
}
} // namespace voq
