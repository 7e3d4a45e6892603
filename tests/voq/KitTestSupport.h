#pragma once

// Shared fixtures for the kit tests: a small processor with a parameter tree, a temporary
// settings folder, mouse events and pixel helpers.
#include "voq/Theme.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/support/ParameterHost.h"

namespace kittest
{
class TestProcessor final : public ParameterHost
{
public:
    TestProcessor()
        : ParameterHost ("KIT", makeLayout())
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "depth", 1 }, "Depth",
                                                                 juce::NormalisableRange<float> (0.0f, 40.0f, 0.1f), 18.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "sw", 1 }, "Switch", false));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "auto", 1 }, "Auto", true));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                                  juce::StringArray { "A", "B", "C" }, 0));
        return layout;
    }

    float raw (const char* id) { return state.getRawParameterValue (id)->load(); }
};

/** Points the kit's settings folder at a fresh temporary folder and restores theme and accents. */
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("voq-kit-settings");
        folder.createDirectory();
        voq::setSettingsFolderOverride (folder);
        savedLight = voq::isLightTheme();
        savedAccents = voq::accents();
    }

    void TearDown() override
    {
        voq::setSettingsFolderOverride ({});
        voq::setLightTheme (savedLight);
        voq::accents() = savedAccents;
        folder.deleteRecursively();
    }

    /** Accents that are easy to tell apart from every palette colour. */
    static void useTestAccents()
    {
        voq::accents().accent = juce::Colour (0xffff0000);
        voq::accents().accent2 = juce::Colour (0xffff0000);
    }

    juce::File folder;
    bool savedLight = false;
    voq::Accents savedAccents;
};

inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, { x, y }, now, 1, false);
}

/** Paints a component (without its own look-and-feel fuss) into an opaque image over `background`. */
inline juce::Image render (juce::Component& c, juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, false);
    return image;
}

/** True when the pixel is a strong pure red (the test accents), false for the palettes' greys and blues. */
inline bool isRed (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90;
}

/** Records every repaint request of the component it is attached to, without a peer:
    a component with a cached image hands each of its own repaints to that image first.
    The component owns the recorder; `log` must outlive the component.
*/
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    static RepaintRecorder& attach (juce::Component& c, std::vector<juce::String>& log)
    {
        auto* recorder = new RepaintRecorder (c, log);
        c.setCachedComponentImage (recorder);
        recorder->count = recorder->wholeCount = 0; // attaching repaints once
        log.clear();
        return *recorder;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++wholeCount;
        return record();
    }
    bool invalidate (const juce::Rectangle<int>&) override { return record(); }
    void releaseResources() override {}

    int count = 0;      // every request, including those passed up from children
    int wholeCount = 0; // repaints of the whole component

private:
    RepaintRecorder (juce::Component& c, std::vector<juce::String>& sharedLog)
        : component (c), log (sharedLog)
    {
    }

    // false: don't pass the request on to the parent, so each entry is the component's own.
    bool record()
    {
        ++count;
        log.push_back (component.getName());
        return false;
    }

    juce::Component& component;
    std::vector<juce::String>& log;
};

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}
} // namespace kittest
