#pragma once

#include "voq/FocusRing.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

namespace voq
{
/** Rotary control for one continuous parameter: face, caption and live read-out.
    The slider is public so owners can set style flags ("bipolar") on its properties.
*/
class Knob final : public juce::Component, public juce::SettableTooltipClient
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::String label,
          int size, std::function<juce::String (float)> valueToText,
          juce::String minText = {}, juce::String maxText = {});
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The tip for the whole knob: its face, caption and read-out. */
    void setTooltip (const juce::String& newTooltip) override;

    /** The value read-out under the caption, as painted. */
    juce::String getReadoutText() const;

    /** Turns typed text into the slider's value; empty: the first number in the text. A result
        that is not a number refuses the text. */
    std::function<double (const juce::String&)> textToValue;

    /** Opens the text field over the read-out, holding the value as it is shown (Return on the
        focused knob or a click with Ctrl does the same). Return or a click elsewhere sets the
        typed value as one gesture; Escape leaves the value as it was. */
    void showValueEditor();

    /** The open text field, or null. */
    juce::TextEditor* getValueEditor() const noexcept { return valueEditor.get(); }

    /** The first decimal number in text (an ASCII or U+2212 minus sign counts), or NaN. */
    static double firstNumberIn (const juce::String& text);

    /** The framework's rotary slider with the kit's keyboard: the arrow keys step the value by
        a hundredth of the knob's travel, Page Up and Page Down by a tenth, Home and End go to
        the ends, Return opens the text field. Each step is one gesture for the host. A drag with
        Shift held moves a tenth as far (Shift may be pressed or let go during the drag); a click
        with Ctrl opens the text field; a double-click or a click with Alt returns the default.
    */
    class Dial final : public juce::Slider
    {
    public:
        static constexpr double smallStep = 0.01;
        static constexpr double largeStep = 0.1;

        bool keyPressed (const juce::KeyPress& key) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;

        /** Moves the value by a share of the travel (negative: down), at least one interval. */
        void stepBy (double share);

        bool showsFocusRing() const { return focusRing.isShown (*this); }

        /** How much farther a drag must go with Shift held. */
        static constexpr float fineDragFactor = 10.0f;

        std::function<void()> onEditRequest;

        void setValueAsGesture (double value);

    private:
        FocusRing focusRing;

        // The pointer as the slider sees it: every move since the press, a tenth of it with Shift.
        juce::Point<float> dragPosition, lastPointer;
        bool editClick = false;
    };

    Dial slider;

private:
    enum class ValueEditorEnd
    {
        returnKey,
        escapeKey,
        focusLost
    };
    void closeValueEditor (ValueEditorEnd end);

    std::unique_ptr<juce::TextEditor> valueEditor;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::String label;
    std::function<juce::String (float)> valueToText;
    juce::String minText, maxText;
    int size = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

/** The knob face: ticks, track, value arc, body, cap, pointer and end marker.
    `proportion` is the slider position 0..1.
*/
void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion,
               bool bipolar, bool hot, bool enabled);
} // namespace voq
