#pragma once

#include "voq/DefaultTypeface.h"
#include "voq/LookAndFeel.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace voq
{
/** Editor base: a fixed 1100 x 700 design scaled as one picture, the kit look-and-feel, the
    stored theme and window width, and a 33 ms timer with a per-tick hook for the derived editor.
*/
class ScaledEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int designWidth = 1100;
    static constexpr int designHeight = 700;
    // The smallest text of the design is 10 units high, so at 990 wide (a scale of 0.9) no text
    // is smaller than 9 pixels.
    static constexpr int minWidth = 990;
    static constexpr int minHeight = 630;
    static constexpr int maxWidth = 1760;
    static constexpr int maxHeight = 1120;
    static constexpr int timerIntervalMs = 33;
    static constexpr int saveDelayTicks = 30;

    /** title is the product's title; it names the window size file. */
    ScaledEditor (juce::AudioProcessor& owner, juce::String title);
    ~ScaledEditor() override;

    /** Adopts the single content child, makes the window resizable and restores the stored size.
        Call once, after the content is built. The derived editor keeps ownership.
    */
    void setContent (juce::Component* newContent);

    /** Called on every timer tick before the kit's own tick work. */
    virtual void onTick() {}

    /** The content's transform in a window of the given size: scaled by the width when the
        proportions are the design's, otherwise fitted inside and centred.
    */
    static juce::AffineTransform contentTransform (int width, int height);

    /** The width at which the design is shown now. */
    int contentWidth() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void parentHierarchyChanged() override;

    /** Limits the size to what fits on the screen the window is on (its work area, less the
        window's frame and whatever its window holds besides the editor), and shrinks a window that
        is larger, as one restored from a larger screen. Only for an editor on the desktop, in a
        window of its own or of the standalone wrapper; a host's window is left to the host. */
    void fitToScreen();

    /** The largest width fitToScreen allows now: maxWidth, or less on a smaller screen. */
    int screenWidthLimit() const;
    bool keyPressed (const juce::KeyPress& key) override;

    /** settingsFolder()/"window_<title>.txt". */
    static juce::File windowSizeFile (const juce::String& title);

    /** The width to open with: the width stored for title when it is within the limits, else 1100. */
    static int readStoredWidth (const juce::String& title);

private:
    juce::SharedResourcePointer<DefaultTypeface> defaultTypeface;

protected:
    voq::LookAndFeel lookAndFeel;

    // Shows the controls' tips, in the kit's look, inside the editor (a host's window too).
    juce::TooltipWindow tooltipWindow { this, 600 };

private:
    void writeWidth();
    void releaseWindowsUsingLookAndFeel();

    const juce::String title;
    juce::Component* content = nullptr;
    bool sizeRestored = false;
    int ticksToScreenCheck = 0;
    bool sizeDirty = false;
    int saveCountdown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};
} // namespace voq
