// The options menu: structure, the latency choice with its gesture and latency report, clearing
// the print, and the web site setting.
#include "EditorTestSupport.h"
#include "editor/OptionsMenu.h"

using namespace editortest;

namespace
{
class OptionsMenuTest : public EditorFixture {};

/** Records what the host would see of one parameter. */
struct HostSpy final : public juce::AudioProcessorListener
{
    explicit HostSpy (int index) : watched (index) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (index == watched)
            events.add ("set " + juce::String (value, 1));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.add ("begin");
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.add ("end");
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int watched;
    juce::StringArray events;
};

int qualityIndex (VelnProcessor& p)
{
    return p.parameters.getParameter ("quality")->getParameterIndex();
}

void feedBlocks (VelnProcessor& p, int count)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }
}

TEST_F (OptionsMenuTest, ListsLatencyModesPrintAndWebSiteWithTheCurrentModeTicked)
{
    for (const bool studio : { false, true })
    {
        processor->parameters.getParameter ("quality")->setValueNotifyingHost (studio ? 1.0f : 0.0f);
        const auto entries = entriesOf (buildOptionsMenu (*processor));
        ASSERT_EQ (entries.size(), 7u);

        EXPECT_TRUE (entries[0].header);
        EXPECT_EQ (entries[0].text, "LATENCY");
        EXPECT_EQ (entries[1].id, 1);
        EXPECT_EQ (entries[1].text, "LIVE  (low latency, for recording)");
        EXPECT_EQ (entries[1].ticked, ! studio);
        EXPECT_EQ (entries[2].id, 2);
        EXPECT_EQ (entries[2].text, "STUDIO  (best quality, for mixing)");
        EXPECT_EQ (entries[2].ticked, studio);
        EXPECT_TRUE (entries[3].separator);
        EXPECT_EQ (entries[4].id, 3);
        EXPECT_EQ (entries[4].text, "Clear learned noise print");
        EXPECT_FALSE (entries[4].ticked);
        EXPECT_TRUE (entries[5].separator);
        EXPECT_EQ (entries[6].id, 4);
        EXPECT_EQ (entries[6].text, "Visit " + websiteHost());
        EXPECT_TRUE (entries[6].enabled);
    }
}

TEST_F (OptionsMenuTest, ClearPrintIsEnabledOnlyWhileAPrintExists)
{
    EXPECT_FALSE (processor->engine.printAvailable.load());
    EXPECT_FALSE (entriesOf (buildOptionsMenu (*processor))[4].enabled);

    processor->engine.printAvailable = true;
    EXPECT_TRUE (entriesOf (buildOptionsMenu (*processor))[4].enabled);

    handleOptionsMenuResult (*processor, OptionsMenuIds::clearPrint);
    EXPECT_TRUE (processor->engine.clearPrintRequested.load());
}

TEST_F (OptionsMenuTest, ChoosingStudioSetsTheParameterInOneGestureAndTheLatencyFollows)
{
    HostSpy spy (qualityIndex (*processor));
    processor->addListener (&spy);
    const auto liveLatency = processor->getLatencySamples();

    handleOptionsMenuResult (*processor, OptionsMenuIds::studio);
    EXPECT_EQ (spy.events, juce::StringArray ({ "begin", "set 1.0", "end" }));
    EXPECT_GT (processor->parameters.getRawParameterValue ("quality")->load(), 0.5f);

    // The processor switches on its next block and re-reports the latency from its timer.
    feedBlocks (*processor, 2);
    EXPECT_EQ (processor->engine.qualityMode(), QualityMode::Studio);
    ASSERT_TRUE (runUntil ([&] { return processor->getLatencySamples() != liveLatency; }, 3000));
    EXPECT_EQ (processor->getLatencySamples(), processor->engine.frameSize());
    EXPECT_GT (processor->getLatencySamples(), liveLatency);

    spy.events.clear();
    handleOptionsMenuResult (*processor, OptionsMenuIds::live);
    EXPECT_EQ (spy.events, juce::StringArray ({ "begin", "set 0.0", "end" }));
    feedBlocks (*processor, 2);
    ASSERT_TRUE (runUntil ([&] { return processor->getLatencySamples() == liveLatency; }, 3000));

    processor->removeListener (&spy);
}

TEST_F (OptionsMenuTest, DismissedOrUnknownResultsChangeNothing)
{
    HostSpy spy (qualityIndex (*processor));
    processor->addListener (&spy);

    for (const int result : { 0, 5, -1, 5000 })
        handleOptionsMenuResult (*processor, result);

    EXPECT_TRUE (spy.events.isEmpty());
    EXPECT_FALSE (processor->engine.clearPrintRequested.load());
    processor->removeListener (&spy);
}

TEST_F (OptionsMenuTest, TheGearButtonOpensTheMenuAndStudioCanBeChosenFromIt)
{
    FocusedWindow focus;
    auto& e = openEditor();
    e.addToDesktop (0);
    e.setVisible (true);

    clickCentre (e.getContent().header.menuButton);
    auto* menu = topModal();   // shown at once; the keys reach it before the loop runs again
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (&menu->getLookAndFeel(), &e.getLookAndFeel());   // the kit's fonts and theme colours

    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));   // LIVE
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));   // STUDIO
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (runUntil ([&] { return processor->parameters.getRawParameterValue ("quality")->load() > 0.5f; }, 3000));
}

TEST (WebSite, HostNameIsTakenFromTheConfiguredSecureAddress)
{
    const juce::String url (VELN_WEBSITE_URL);
    EXPECT_TRUE (url.startsWith ("https://"));
    EXPECT_EQ (websiteUrl(), url);

    const auto host = url.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    EXPECT_FALSE (host.isEmpty());
    EXPECT_EQ (websiteHost(), host);
}
} // namespace
