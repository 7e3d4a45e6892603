#pragma once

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

    juce::Slider slider;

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
