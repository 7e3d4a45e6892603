#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace voq
{
/** Process-wide cache of the embedded typefaces and the header's logo images. */
class SharedGfx final : public juce::DeletedAtShutdown
{
public:
    SharedGfx();
    ~SharedGfx() override;

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr medium;
    juce::Typeface::Ptr bold;
    juce::Image logo;        // decoded by the header's first paint
    juce::Image logoOnLight; // recoloured copy for the light theme, made with logo

    // getInstance() returns null when called from inside the constructor.
    JUCE_DECLARE_SINGLETON (SharedGfx, false)

    JUCE_DECLARE_NON_COPYABLE (SharedGfx)
};

/** A font over the embedded Poppins: weight 0 Regular, 1 Medium, 2 or more Bold. */
juce::Font makeFont (float height, int weight);

/** Draws one line with `tracking` extra pixels between characters and returns its width.
    Justification: bit 4 centres horizontally, bit 2 right-aligns; vertically always centred.
    Uses the context's current colour.
*/
float drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       const juce::Font& font, float tracking, int justification);

/** The width drawTrackedText would return. */
float trackedTextWidth (const juce::String& text, const juce::Font& font, float tracking);

/** The glyphs drawTrackedText draws, placed as it places them: shaping text costs more than
    drawing it, so a caller that draws the same text often can keep them. */
juce::GlyphArrangement layOutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                          const juce::Font& font, float tracking, int justification);

/** A card: shadow, vertical gradient body, outline and top highlight. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** The kit look-and-feel: text buttons, popup menus, labels and rotary sliders.
    Button properties: "primary" (bool value) and "dark" (presence); slider: "bipolar" (presence).
*/
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel() = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The framework's message box, whose buttons Space presses too (voq::pressWithSpace). */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    juce::Font getLabelFont (juce::Label& label) override;

    /** Tooltips: one line or a few in the kit's font on a panel with an accent outline. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace voq
