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
class Knob final : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, juce::String label,
          int size, std::function<juce::String (float)> valueToText,
          juce::String minText = {}, juce::String maxText = {});
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The value read-out under the caption, as painted. */
    juce::String getReadoutText() const;

    /** The framework's rotary slider with the kit's keyboard: the arrow keys step the value by
        a hundredth of the knob's travel, Page Up and Page Down by a tenth, Home and End go to
        the ends. Each step is one gesture for the host.
    */
    class Dial final : public juce::Slider
    {
    public:
        static constexpr double smallStep = 0.01;
        static constexpr double largeStep = 0.1;

        bool keyPressed (const juce::KeyPress& key) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;

        /** Moves the value by a share of the travel (negative: down), at least one interval. */
        void stepBy (double share);

        bool showsFocusRing() const { return focusRing.isShown (*this); }

    private:
        void setValueAsGesture (double value);

        FocusRing focusRing;
    };

    Dial slider;

private:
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
