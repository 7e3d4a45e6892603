// The options menu: structure, the latency choice with its gesture and latency report, clearing
// the print, and the web site setting.
#include "EditorTestSupport.h"
#include "editor/MicrophonePrint.h"
#include "editor/OptionsMenu.h"
#include "engine/PrintHandoff.h"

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
        ASSERT_EQ (entries.size(), 11u);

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
        EXPECT_EQ (entries[5].id, 5);
        EXPECT_EQ (entries[5].text, "Use this noise print for the system microphone");
        EXPECT_FALSE (entries[5].ticked);
        EXPECT_TRUE (entries[6].separator);
        EXPECT_EQ (entries[7].id, 4);
        EXPECT_EQ (entries[7].text, "Visit " + websiteHost());
        EXPECT_TRUE (entries[7].enabled);
        EXPECT_TRUE (entries[8].separator);
        EXPECT_EQ (entries[9].id, OptionsMenuIds::undo);
        EXPECT_EQ (entries[9].text, "Undo");
        EXPECT_EQ (entries[10].id, OptionsMenuIds::redo);
        EXPECT_EQ (entries[10].text, "Redo");
    }
}

TEST_F (OptionsMenuTest, ClearPrintIsEnabledOnlyWhileAPrintExists)
{
    EXPECT_FALSE (processor->engine.hasPrint());
    EXPECT_FALSE (entriesOf (buildOptionsMenu (*processor))[4].enabled);
    EXPECT_FALSE (entriesOf (buildOptionsMenu (*processor))[5].enabled);

    EngineProbe (processor->engine).setPrintAvailable (true);
    EXPECT_TRUE (entriesOf (buildOptionsMenu (*processor))[4].enabled);
    EXPECT_TRUE (entriesOf (buildOptionsMenu (*processor))[5].enabled);

    handleOptionsMenuResult (*processor, OptionsMenuIds::clearPrint);
    EXPECT_TRUE (processor->engine.clearPrintPending());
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

    for (const int result : { 0, 6, -1, 5000 })
        handleOptionsMenuResult (*processor, result);

    EXPECT_TRUE (spy.events.isEmpty());
    EXPECT_FALSE (processor->engine.clearPrintPending());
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

TEST_F (OptionsMenuTest, HandingThePrintToTheMicrophoneWritesTheFileItReads)
{
    const auto file = microphonePrintFile();
    ASSERT_TRUE (file.getFullPathName().startsWith (juce::String (testing_home::sandboxPath())));
    file.getParentDirectory().deleteRecursively();

    juce::String error;
    EXPECT_FALSE (handPrintToMicrophone (*processor, error));
    EXPECT_TRUE (error.contains ("no learned noise print"));
    EXPECT_FALSE (file.exists());

    for (const float scale : { 1.0f, 3.0f })
    {
        {
            noiseprint::Points print;

            for (int i = 0; i < noiseprint::numPoints; ++i)
                print[(size_t) i] = scale * 1.0e-8f * (float) (i + 1);

            processor->engine.loadPrint (print);
        }

        processor->presets.setCurrentName (scale > 1.0f ? "Street" : "Office");
        ASSERT_TRUE (handPrintToMicrophone (*processor, error)) << error;

        noiseprint::Points points {};
        std::string name, readError;
        ASSERT_TRUE (printhandoff::readFile (file.getFullPathName().toStdString(), points, name, readError)) << readError;
        EXPECT_FLOAT_EQ (points[127], scale * 1.28e-6f);
        EXPECT_EQ (name, scale > 1.0f ? "Street" : "Office");

        // Replaced whole: no temporary file is left beside it.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }

    // A folder where the file should be is left alone and the refusal says where.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("kept").create());
    EXPECT_FALSE (handPrintToMicrophone (*processor, error));
    EXPECT_TRUE (error.contains (file.getFullPathName()));
    EXPECT_TRUE (file.getChildFile ("kept").existsAsFile());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    file.getParentDirectory().deleteRecursively();
}
