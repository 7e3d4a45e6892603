// The options menu: structure, the latency choice with its gesture and latency report, clearing
// the print, and the web site setting.
#include "EditorTestSupport.h"
#include "editor/MicrophonePrint.h"
#include "editor/OptionsMenu.h"
#include "engine/PrintHandoff.h"

using namespace editortest;

namespace
{
class OptionsMenuTest : public EditorFixture
{};

/** Records what the host would see of one parameter. */
struct HostSpy final : public juce::AudioProcessorListener
{
    explicit HostSpy (int index) : watched (index) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // One decimal is enough for a two-way choice and gives a text that compares exactly: 1.0f
        // becomes "set 1.0".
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

// JUCE's listeners are told of a parameter by its index, not its id, so the spy needs this number
// to pick out its events.
int qualityIndex (VelnProcessor& p)
{
    return p.parameters.getParameter ("quality")->getParameterIndex();
}

// Runs silent stereo blocks through the processor on the calling thread, for changes that take
// hold only when audio is processed.
void feedBlocks (VelnProcessor& p, int count)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
    {
        // Cleared in each round because processBlock leaves its output in the same buffer.
        buffer.clear();
        p.processBlock (buffer, midi);
    }
}

TEST_F (OptionsMenuTest, ListsLatencyModesPrintAndWebSiteWithTheCurrentModeTicked)
{
    // Both modes are run through, so each of the two ticks is seen on and off.
    for (const bool studio : { false, true })
    {
        processor->parameters.getParameter ("quality")->setValueNotifyingHost (studio ? 1.0f : 0.0f);
        const auto entries = entriesOf (buildOptionsMenu (*processor));
        // The checks below index the entries directly, so a menu of another length has to stop the
        // test here.
        ASSERT_EQ (entries.size(), 15u); // then the system microphone's section (its own test)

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

    // Sets the availability straight on the engine, so neither a learn nor audio is needed.
    EngineProbe (processor->engine).setPrintAvailable (true);
    EXPECT_TRUE (entriesOf (buildOptionsMenu (*processor))[4].enabled);
    EXPECT_TRUE (entriesOf (buildOptionsMenu (*processor))[5].enabled);

    handleOptionsMenuResult (*processor, OptionsMenuIds::clearPrint);
    // No block is processed here, so what can be seen of the clear is its pending request.
    EXPECT_TRUE (processor->engine.clearPrintPending());
}

TEST_F (OptionsMenuTest, ChoosingStudioSetsTheParameterInOneGestureAndTheLatencyFollows)
{
    HostSpy spy (qualityIndex (*processor));
    processor->addListener (&spy);
    // Kept from before the first choice, so the way back to LIVE can be compared with it and no
    // sample count has to be written into the test.
    const auto liveLatency = processor->getLatencySamples();

    handleOptionsMenuResult (*processor, OptionsMenuIds::studio);
    // One begin, one value and one end make a single edit for a host that records automation. A
    // second value or a missing end would show up in this list.
    EXPECT_EQ (spy.events, juce::StringArray ({ "begin", "set 1.0", "end" }));
    EXPECT_GT (processor->parameters.getRawParameterValue ("quality")->load(), 0.5f);

    // The processor switches on its next block and re-reports the latency from its timer.
    feedBlocks (*processor, 2);
    EXPECT_EQ (processor->engine.qualityMode(), QualityMode::Studio);
    ASSERT_TRUE (runUntil ([&] { return processor->getLatencySamples() != liveLatency; }, 3000));
    // frameSize is read after the engine has switched, so this is STUDIO's frame, not LIVE's.
    EXPECT_EQ (processor->getLatencySamples(), processor->engine.frameSize());
    EXPECT_GT (processor->getLatencySamples(), liveLatency);

    // Emptied so the next comparison sees only the events of the way back.
    spy.events.clear();
    handleOptionsMenuResult (*processor, OptionsMenuIds::live);
    EXPECT_EQ (spy.events, juce::StringArray ({ "begin", "set 0.0", "end" }));
    feedBlocks (*processor, 2);
    ASSERT_TRUE (runUntil ([&] { return processor->getLatencySamples() == liveLatency; }, 3000));

    // The spy is a local and the processor outlives the test body, so the listener has to come off
    // before the spy goes out of scope.
    processor->removeListener (&spy);
}

TEST_F (OptionsMenuTest, DismissedOrUnknownResultsChangeNothing)
{
    HostSpy spy (qualityIndex (*processor));
    processor->addListener (&spy);

    // 0 is what JUCE hands back for a menu closed without a choice. The other numbers check that
    // an unexpected id neither moves the quality parameter nor asks for the print to be cleared.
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
    auto* menu = topModal(); // shown at once; the keys reach it before the loop runs again
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (&menu->getLookAndFeel(), &e.getLookAndFeel()); // the kit's fonts and theme colours

    // The LATENCY header takes no highlight, so the first press lands on LIVE and two presses are
    // enough for STUDIO.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey)); // LIVE
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey)); // STUDIO
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The menu's result comes back through the message loop, so the parameter is waited for, not
    // read at once.
    ASSERT_TRUE (runUntil ([&] { return processor->parameters.getRawParameterValue ("quality")->load() > 0.5f; }, 3000));
}

TEST (WebSite, HostNameIsTakenFromTheConfiguredSecureAddress)
{
    const juce::String url (VELN_WEBSITE_URL);
    EXPECT_TRUE (url.startsWith ("https://"));
    EXPECT_EQ (websiteUrl(), url);

    // Takes what lies between "://" and the next slash. An address with no path works too, because
    // JUCE returns the whole rest when the slash is not found.
    const auto host = url.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    EXPECT_FALSE (host.isEmpty());
    EXPECT_EQ (websiteHost(), host);
}
} // namespace

TEST_F (OptionsMenuTest, HandingThePrintToTheMicrophoneWritesTheFileItReads)
{
    const auto file = microphonePrintFile();
    // The next step deletes a folder with all it holds, so the test stops here unless the path
    // lies inside the sandbox.
    ASSERT_TRUE (file.getFullPathName().startsWith (juce::String (testing_home::sandboxPath())));
    file.getParentDirectory().deleteRecursively();

    juce::String error;
    // With no print loaded the handover has to refuse, give a reason and leave no file behind.
    EXPECT_FALSE (handPrintToMicrophone (*processor, error));
    EXPECT_TRUE (error.contains ("no learned noise print"));
    EXPECT_FALSE (file.exists());

    // The second pass writes over the first one's file with another print and name, so leftovers
    // of the first would be noticed.
    for (const float scale : { 1.0f, 3.0f })
    {
        {
            noiseprint::Points print;

            // A rising ramp, so a shifted point shows. Index 127 holds scale * 128 * 1.0e-8, which
            // is 1.28e-6 in the first pass and 3.84e-6 in the second, and that is the point
            // checked after reading back.
            for (int i = 0; i < noiseprint::numPoints; ++i)
                print[(size_t) i] = scale * 1.0e-8f * (float) (i + 1);

            processor->engine.loadPrint (print);
        }

        // The preset's current name travels with the print and is read back from the file below.
        processor->presets.setCurrentName (scale > 1.0f ? "Street" : "Office");
        ASSERT_TRUE (handPrintToMicrophone (*processor, error)) << error;

        noiseprint::Points points {};
        std::string name, readError;
        // Read with printhandoff's own reader, so the test ties the writing side to the reading
        // side without fixing the file's layout.
        ASSERT_TRUE (printhandoff::readFile (file.getFullPathName().toStdString(), points, name, readError)) << readError;
        EXPECT_FLOAT_EQ (points[127], scale * 1.28e-6f);
        EXPECT_EQ (name, scale > 1.0f ? "Street" : "Office");

        // Replaced whole: no temporary file is left beside it.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
        // Hidden files are counted this time, which catches a temporary file whose name starts
        // with a dot.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }

    // A folder where the file should be is left alone and the refusal says where.
    ASSERT_TRUE (file.deleteFile());
    // JUCE's create also makes missing parent folders, so this puts a folder with something in it
    // at the very path the print file should have.
    ASSERT_TRUE (file.getChildFile ("kept").create());
    EXPECT_FALSE (handPrintToMicrophone (*processor, error));
    EXPECT_TRUE (error.contains (file.getFullPathName()));
    EXPECT_TRUE (file.getChildFile ("kept").existsAsFile());
    // The one entry is the folder itself: the refused attempt has left nothing beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    file.getParentDirectory().deleteRecursively();
}

namespace
{
// A stand-in for voq-veln-mic: it answers state and sources as the real tool does and writes
// every call's arguments to calls.txt beside itself.
struct FakeMicTool
{
    // stateDelay: how long `state` takes to answer, in seconds.
    explicit FakeMicTool (bool enabled, const char* stateDelay = "0")
    {
        folder = juce::File::createTempFile ("veln-fake-mic");
        folder.createDirectory();
        script = folder.getChildFile ("voq-veln-mic");
        // The call is logged before it is answered, so a test can see a slow call while it still
        // runs. A doubled backslash reaches the shell's printf as an escape, while a single one
        // ends a line of the script. Commands without a branch, such as disable, source and set,
        // are logged and succeed without output.
        script.replaceWithText ("#!/bin/sh\n"
                                "echo \"$*\" >> \"$(dirname \"$0\")/calls.txt\"\n"
                                "case \"$1\" in\n"
                                "  state) sleep "
                                    + juce::String (stateDelay) + "; printf 'enabled="
                                    + juce::String (enabled ? 1 : 0) + "\\nsource=usb_two\\n' ;;\n"
                                                                       "  sources) printf 'usb_one\\tUSB One\\nusb_two\\tUSB Two\\n' ;;\n"
                                                                       "  enable) echo 'VOQ-VELN microphone is on' ;;\n"
                                                                       "esac\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        // Points the code under test at this script, whether or not the real tool is installed.
        setenv ("VOQ_VELN_MIC_TOOL", script.getFullPathName().toRawUTF8(), 1);
    }

    ~FakeMicTool()
    {
        unsetenv ("VOQ_VELN_MIC_TOOL");
        folder.deleteRecursively();
    }

    // One string per call, its arguments joined by spaces, in the order received. Before the first
    // call there is no file and the list is empty. trimEnd takes off the last line end, which
    // would otherwise add an empty entry and upset the exact comparisons.
    juce::StringArray calls() const
    {
        return juce::StringArray::fromLines (folder.getChildFile ("calls.txt").loadFileAsString().trimEnd());
    }

    // Matches a whole logged line, so the command has to be given with all its arguments. False
    // means the wait ran out.
    bool waitForCall (const juce::String& call) const
    {
        return runUntil ([&] { return calls().contains (call); }, 5000);
    }

    // Until the tool's answers have all come back to the window.
    static bool waitForAnswers()
    {
        return runUntil ([] { return ! systemmic::isAsking(); }, 5000);
    }

    juce::File folder, script;
};

// Returns the first match, or nullptr when there is none. The pointer leads into the caller's
// vector, which therefore has to be a named variable that outlives its use.
const MenuEntry* entryWithId (const std::vector<MenuEntry>& entries, int id)
{
    for (const auto& e : entries)
        if (e.id == id)
            return &e;

    return nullptr;
}
} // namespace

TEST_F (OptionsMenuTest, ARestoredPrintCanBeHandedOverAndClearedWithoutAudio)
{
    // A saved state with a print, restored with no device running: no block is processed.
    {
        VelnProcessor learned;
        noiseprint::Points print;
        print.fill (2.0e-6f);
        learned.engine.loadPrint (print);
        juce::MemoryBlock state;
        // The print reaches the fixture's processor through the state block alone. The processor
        // that saves it has not run a block either, so loadPrint has to be enough for the state to
        // hold the print.
        learned.getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    const auto entries = entriesOf (buildOptionsMenu (*processor));
    EXPECT_TRUE (entryWithId (entries, OptionsMenuIds::clearPrint)->enabled);
    EXPECT_TRUE (entryWithId (entries, OptionsMenuIds::microphonePrint)->enabled);

    juce::String error;
    ASSERT_TRUE (handPrintToMicrophone (*processor, error)) << error;
    noiseprint::Points points {};
    std::string name, readError;
    ASSERT_TRUE (printhandoff::readFile (microphonePrintFile().getFullPathName().toStdString(), points, name, readError)) << readError;
    EXPECT_FLOAT_EQ (points[0], 2.0e-6f);

    // The menu and the handover have to treat the print as gone from here on, although no audio
    // runs to carry the clear out.
    handleOptionsMenuResult (*processor, OptionsMenuIds::clearPrint);
    const auto cleared = entriesOf (buildOptionsMenu (*processor));
    EXPECT_FALSE (entryWithId (cleared, OptionsMenuIds::clearPrint)->enabled);
    EXPECT_FALSE (entryWithId (cleared, OptionsMenuIds::microphonePrint)->enabled);
    EXPECT_FALSE (handPrintToMicrophone (*processor, error));
    // Takes the written file away again, so it is not left for other tests to find.
    microphonePrintFile().getParentDirectory().deleteRecursively();
}

TEST_F (OptionsMenuTest, TheSystemMicrophoneSectionDrivesTheTool)
{
    for (const bool enabled : { true, false })
    {
        FakeMicTool tool (enabled);

        // The menu does not wait for the tool: it says it is asking, and asks.
        const auto asking = entriesOf (buildOptionsMenu (*processor));
        ASSERT_EQ (asking.size(), 15u);
        EXPECT_EQ (asking[12].text, "System microphone (asking voq-veln-mic...)");
        EXPECT_FALSE (asking[12].enabled);
        EXPECT_FALSE (asking[13].enabled);
        ASSERT_TRUE (FakeMicTool::waitForAnswers());
        // One opened menu makes exactly these two calls, state before sources.
        EXPECT_EQ (tool.calls(), juce::StringArray ({ "state", "sources" }));

        const auto entries = entriesOf (buildOptionsMenu (*processor));
        ASSERT_EQ (entries.size(), 15u);
        EXPECT_TRUE (entries[11].header);
        EXPECT_EQ (entries[11].text, "SYSTEM MICROPHONE");
        EXPECT_EQ (entries[12].id, systemmic::switchItem);
        EXPECT_EQ (entries[12].text, "VOQ-VELN microphone for every program");
        EXPECT_EQ (entries[12].ticked, enabled);
        EXPECT_EQ (entries[13].text, "Microphone");
        EXPECT_EQ (entries[14].text, "Follow this window's settings");
        EXPECT_FALSE (entries[14].enabled); // no window open

        // The devices as the tool listed them, the one in use ticked.
        const auto menu = buildOptionsMenu (*processor);
        // The submenu belongs to its item in the menu, so the menu is held in a local for as long
        // as devices and its entries are read.
        juce::PopupMenu::MenuItemIterator it (menu);
        const juce::PopupMenu* devices = nullptr;

        while (it.next())
            if (it.getItem().text == "Microphone")
                devices = it.getItem().subMenu.get();

        ASSERT_NE (devices, nullptr);
        const auto list = entriesOf (*devices);
        // The tool lists two sources and the menu puts the desktop's default above them, which
        // makes three. The script's state names usb_two as the source, so the last entry carries
        // the tick.
        ASSERT_EQ (list.size(), 3u);
        EXPECT_EQ (list[0].text, "The desktop's default");
        EXPECT_FALSE (list[0].ticked);
        EXPECT_EQ (list[2].text, "USB Two");
        EXPECT_TRUE (list[2].ticked);

        // Building a menu can ask the tool again, so the answers are let in before the switch is
        // used.
        ASSERT_TRUE (FakeMicTool::waitForAnswers());
        handleOptionsMenuResult (*processor, systemmic::switchItem);
        // Until the tool has answered, the menu says what it does and offers nothing else.
        const auto switching = entriesOf (buildOptionsMenu (*processor));
        EXPECT_EQ (switching[12].text, enabled ? "System microphone: switching off..." : "System microphone: switching on...");
        EXPECT_FALSE (switching[12].enabled);
        EXPECT_FALSE (switching[13].enabled);
        // The switch asks for the opposite of the state reported: enabled=1 leads to disable,
        // enabled=0 to enable.
        EXPECT_TRUE (tool.waitForCall (enabled ? "disable" : "enable")) << tool.calls().joinIntoString (", ");
        ASSERT_TRUE (FakeMicTool::waitForAnswers());
        EXPECT_TRUE (entriesOf (buildOptionsMenu (*processor))[12].enabled);
        ASSERT_TRUE (FakeMicTool::waitForAnswers());

        // The ids come from the device list read above: list[1] has to reach the tool as usb_one,
        // and list[0] as the word default.
        handleOptionsMenuResult (*processor, list[1].id);
        EXPECT_TRUE (tool.waitForCall ("source usb_one")) << tool.calls().joinIntoString (", ");
        handleOptionsMenuResult (*processor, list[0].id);
        EXPECT_TRUE (tool.waitForCall ("source default")) << tool.calls().joinIntoString (", ");
        EXPECT_EQ (topModal(), nullptr); // success says nothing; the menu shows it
    }

    // A slow tool is asked once at a time however often the menu opens meanwhile.
    {
        // The delay holds the state call open while more menus are built.
        FakeMicTool slow (true, "0.3");
        buildOptionsMenu (*processor);
        buildOptionsMenu (*processor);
        // The script logs its call before it sleeps, so once the line appears the tool is still
        // busy and the next menu is built in the middle of the call.
        ASSERT_TRUE (slow.waitForCall ("state"));
        buildOptionsMenu (*processor);
        ASSERT_TRUE (FakeMicTool::waitForAnswers());
        // Three menus were built, yet each question was asked once.
        EXPECT_EQ (slow.calls(), juce::StringArray ({ "state", "sources" }));
        EXPECT_TRUE (entriesOf (buildOptionsMenu (*processor))[12].ticked);
        ASSERT_TRUE (FakeMicTool::waitForAnswers());
    }

    // Without the tool the section is there, greyed, and says why.
    setenv ("VOQ_VELN_MIC_TOOL", "/nonexistent/voq-veln-mic", 1);
    const auto entries = entriesOf (buildOptionsMenu (*processor));
    // The entries are already copied out, so the variable can go before they are checked.
    unsetenv ("VOQ_VELN_MIC_TOOL");
    EXPECT_FALSE (entries[12].enabled);
    EXPECT_TRUE (entries[12].text.contains ("not installed"));
}

TEST_F (OptionsMenuTest, FollowingSendsTheWindowsSettingsUntilTheWindowCloses)
{
    FakeMicTool tool (true);
    // JUCE leaves deleting the editor to the caller, so the test can close this window itself at
    // the moment it needs.
    auto* window = processor->createEditorIfNeeded();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (systemmic::isFollowing());

    // Read before following starts, with no setting changed in between, so this is the exact line
    // the first call has to log, order of the settings included.
    const auto expected = "set " + systemmic::settingsArguments (*processor).joinIntoString (" ");
    EXPECT_FALSE (expected.contains ("listen"));
    EXPECT_TRUE (expected.contains ("reduction=18.0"));
    EXPECT_TRUE (expected.contains ("quality=0"));

    buildOptionsMenu (*processor);
    handleOptionsMenuResult (*processor, systemmic::followItem);
    EXPECT_TRUE (systemmic::isFollowing());
    ASSERT_TRUE (tool.waitForCall (expected)) << tool.calls().joinIntoString (", ");

    // A knob turned: only what changed is sent.
    processor->parameters.getParameter ("reduction")->setValueNotifyingHost (processor->parameters.getParameter ("reduction")->convertTo0to1 (30.0f));
    // convertTo0to1 turns 30 in the parameter's own units into the 0 to 1 value the setter takes.
    // The tool gets it back as 30.0, with no other setting on the line.
    ASSERT_TRUE (tool.waitForCall ("set reduction=30.0")) << tool.calls().joinIntoString (", ");

    // The window closes: the follower stops and sends nothing more.
    processor->editorBeingDeleted (window);
    // JUCE wants the processor to let go of its editor pointer before the editor is deleted, hence
    // the call above comes first.
    delete window;
    // Lets the loop run on, so that a call still under way is logged before the calls are counted.
    runFor (200);
    EXPECT_FALSE (systemmic::isFollowing());
    const auto before = tool.calls().size();
    processor->parameters.getParameter ("reduction")->setValueNotifyingHost (0.1f);
    // A call that must not come cannot be waited for, so the loop is given time and the count has
    // to stay the same.
    runFor (300);
    EXPECT_EQ (tool.calls().size(), before);
}
