#pragma once

#include "editor/InputPrompts.h"
#include "editor/LearnButton.h"
#include "editor/VelnSpectrum.h"
#include "presets/menu/PresetBox.h"
#include "voq/Header.h"
#include "voq/Knob.h"
#include "voq/Meter.h"
#include "voq/Switches.h"

#include <functional>

class VelnProcessor;

/** The editor's single content component, laid out at the 1100 x 700 design size: header,
    spectrum, knobs, switches and meters, the panels behind them and the footer.
*/
class VelnContent final : public juce::Component
{
public:
    VelnContent (VelnProcessor& processor, std::function<void()> onThemeChanged);
    ~VelnContent() override;

    /** The per-tick update: spectrum, learn button and meter ballistics. */
    void updateDisplays();

    /** Opens the options menu at the header's menu button. */
    void showOptionsMenu();

    VelnProcessor& getProcessor() noexcept { return processor; }

    /** The one-line tips the controls show under the pointer. */
    void setTooltips();

    /** On (from construction): the content is opaque, so nothing behind it is painted, and the
        spectrum draws its fixed layers over the content's background from a cached picture.
        Off: both are painted the plain way, each over what lies behind it. Same pixels either way.
    */
    void paintCheaply (bool on);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The product's title: the header's title, the footer's name and the window size file's name. */
    static constexpr const char* title = "VOQ-VELN";

    /** Where the spectrum view sits, in design units; rounded to whole units when applied. */
    inline static const juce::Rectangle<float> spectrumBounds { 31.0f, 119.0f, 698.0f, 318.0f };

private:
    VelnProcessor& processor;

public:
    voq::PresetBox presetBox; // shown by the header, which only places it
    voq::Header header;
    VelnSpectrum spectrum;
    LearnButton learnButton;
    voq::Segmented autoSwitch;
    voq::Segmented qualitySwitch; // LIVE / STUDIO, shown by the header at its left
    voq::Knob reductionKnob;
    voq::Knob thresholdKnob;
    voq::Knob sensitivityKnob;
    voq::Knob smoothKnob;
    voq::Knob breathKnob;
    voq::Toggle keepBreathsToggle;
    voq::Toggle listenToggle;
    voq::Toggle humCutToggle;
    voq::Toggle compareToggle; // the processor's compare switch, not a parameter
    voq::Meter inMeter;
    voq::Meter grMeter;
    voq::Meter outMeter;

    // Shown over the spectrum and the meters while the program's audio input needs the user.
    NoInputNotice inputNotice;
    InputMutedBadge mutedBadge;

    // Meter ballistics, linear gains and ticks.
    float inLevel = 0.0f, outLevel = 0.0f;
    float inPeak = 0.0f, outPeak = 0.0f;
    int inPeakHold = 0, outPeakHold = 0;

private:
    void setupValueEntry();
    void refreshPresetName();
    void refreshInputPrompts();
    void paintBackground (juce::Graphics& g) const;

    // The content's own painting never changes between theme or size changes, and its two
    // full-window glows are the most expensive fills of a repaint, so it is kept as an image at
    // the physical resolution it was last drawn at.
    juce::Image backgroundCache;
    bool cachedLight = false;
    juce::Colour cachedAccent, cachedAccent2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnContent)
};
