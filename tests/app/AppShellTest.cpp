// The values the program hands to the standalone wrapper, and what survives a restart through the
// wrapper's own settings file.
#include "tests/support/IsolatedHome.h"

// Before the wrapper's headers, which define Component as a macro.
#include "editor/VelnEditor.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/AppSettings.h"
#include "engine/EngineProbe.h"
#include "processor/VelnProcessor.h"

#include <cmath>

namespace
{
// Gives the value in the parameter's own units, not 0..1. The id must exist, as the pointer is
// used unchecked.
float raw (VelnProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

// The host-facing setter takes 0..1, so the real value is converted through the parameter's own
// range first.
void setReal (VelnProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Empty when the engine has published no print, so callers can compare prints or test for their
// absence.
std::vector<float> printOf (VelnProcessor& p)
{
    return EngineProbe (p.engine).publishedPrint();
}

// Feeds noise between -0.05 and 0.05, or silence when noise is null. The buffer is refilled for
// each block because processBlock works in place. The block size matches the 512 that takeOver
// prepares for.
void runBlocks (VelnProcessor& p, int numBlocks, juce::Random* noise)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, noise != nullptr ? 0.1f * (noise->nextFloat() - 0.5f) : 0.0f);

        p.processBlock (buffer, midi);
    }
}

/** The wrapper's holder, as the application makes it, over the settings file in the sandbox. */
std::unique_ptr<juce::StandalonePluginHolder> makeHolder()
{
    // The first true hands the PropertiesFile to the holder, which deletes it. Constructing the
    // holder also creates the processor and loads any state saved in that file, so making a second
    // holder acts as a restart.
    return std::make_unique<juce::StandalonePluginHolder> (new juce::PropertiesFile (veln::standaloneSettingsOptions()), true,
                                                           juce::String {}, nullptr,
                                                           juce::Array<juce::StandalonePluginHolder::PluginInOuts> {}, false);
}

// The holder owns the processor, so the reference lasts only until the holder is destroyed or
// replaces its plugin.
VelnProcessor& processorOf (juce::StandalonePluginHolder& holder)
{
    auto* p = dynamic_cast<VelnProcessor*> (holder.processor.get());
    EXPECT_NE (p, nullptr);
    return *p;
}

/** Stops the device callback and prepares the processor so the test can drive it alone. */
VelnProcessor& takeOver (juce::StandalonePluginHolder& holder)
{
    // Stopping comes first, so that no device callback is running while the processor is prepared
    // again.
    holder.stopPlaying();
    auto& p = processorOf (holder);
    p.prepareToPlay (48000.0, 512);
    return p;
}

// Compares with a newly built processor, so changed parameter defaults need no edit here. The
// preset name and the print are not parameters and are checked separately.
void expectDefaults (VelnProcessor& p)
{
    VelnProcessor fresh;

    for (auto* id : ParamIds::all)
        EXPECT_NEAR (raw (p, id), raw (fresh, id), 1.0e-4f) << id;

    EXPECT_EQ (p.presets.currentName(), "Default");
    EXPECT_TRUE (printOf (p).empty());
    EXPECT_FALSE (p.engine.hasPrint());
}
}

TEST (AppShell, NameAndVersion)
{
    EXPECT_EQ (veln::applicationName(), "VOQ-VELN");
    EXPECT_EQ (veln::applicationVersion(), "1.0.1");

    VelnProcessor p;
    EXPECT_EQ (p.getName(), veln::applicationName());

    // Decodes the state as a host would have saved it, to check that the version is written into
    // it.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("version"), veln::applicationVersion());
}

// The factory function that JUCE's plugin wrappers call; it is declared here so the test can go
// through the same entry.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

TEST (AppShell, PluginEntryGivesTheProcessorItsEditor)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    ASSERT_NE (dynamic_cast<VelnProcessor*> (p.get()), nullptr);
    EXPECT_TRUE (p->hasEditor());

    // Declared after p and so destroyed before it, as an editor must not outlive its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
    auto* velnEditor = dynamic_cast<VelnEditor*> (editor.get());
    ASSERT_NE (velnEditor, nullptr);
    EXPECT_EQ (&velnEditor->processor, p.get());
}

TEST (AppShell, SettingsFileOptions)
{
    // The name, suffix and folder together make up the settings file's path; changing one would
    // leave users' existing settings behind under the old path.
    const auto options = veln::standaloneSettingsOptions();
    EXPECT_EQ (options.applicationName, "VOQ-VELN");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.folderName, "");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);

    // Shows that the tests write inside the sandbox and not to the real home folder.
    const auto file = options.getDefaultFile();
    EXPECT_EQ (file.getFileName(), "VOQ-VELN.settings");
    EXPECT_TRUE (file.isAChildOf (juce::File (juce::String (testing_home::sandboxPath())))) << file.getFullPathName();
}

TEST (AppShell, RestartBringsBackParametersPresetNameAndLearnedPrint)
{
    // Another test may have left a settings file, which the first holder would load.
    veln::standaloneSettingsOptions().getDefaultFile().deleteFile();
    std::vector<float> learned;

    {
        auto holder = makeHolder();
        auto& p = takeOver (*holder);
        // The preset goes first, since it would overwrite the values set by hand. Reduction then
        // differs from the preset, while threshold and sensitivity keep its values and are checked
        // after the restart.
        p.presets.applyFactoryPreset (2);
        setReal (p, "reduction", 31.4f);
        setReal (p, "listen", 1.0f);
        setReal (p, "auto", 0.0f);

        // Learn two seconds of noise: 750 frames of 128 samples at 48 kHz in LIVE.
        juce::Random noise (42);
        p.engine.requestLearn();
        // 190 blocks of 512 are 97280 samples, just over the 96000 that learning needs; 187 blocks
        // would fall short.
        runBlocks (p, 190, &noise);
        ASSERT_TRUE (p.engine.hasPrint());
        learned = printOf (p);
        // Without a filled print here, the comparison after the restart could pass with two empty
        // ones.
        ASSERT_EQ (learned.size(), 128u);

        // What the application does when it quits.
        holder->savePluginState();
    }

    // The holder's end closed its PropertiesFile, which writes pending changes at once instead of
    // waiting for the 3000 ms delay.
    ASSERT_TRUE (veln::standaloneSettingsOptions().getDefaultFile().existsAsFile());

    auto holder = makeHolder();
    auto& p = takeOver (*holder);
    EXPECT_EQ (p.presets.currentName(), "Noisy Room");
    EXPECT_NEAR (raw (p, "reduction"), 31.4f, 1.0e-4f);
    EXPECT_NEAR (raw (p, "threshold"), -48.0f, 1.0e-4f);
    EXPECT_NEAR (raw (p, "sensitivity"), 75.0f, 1.0e-4f);
    EXPECT_EQ (raw (p, "listen"), 1.0f);
    EXPECT_EQ (raw (p, "auto"), 0.0f);
    // Exact equality: the print has to come through the saved state without any rounding.
    EXPECT_EQ (printOf (p), learned);

    // Checks that the restored print is still in place once audio has been processed.
    runBlocks (p, 1, nullptr);
    EXPECT_TRUE (p.engine.hasPrint());
    EXPECT_TRUE (EngineProbe (p.engine).printValid());
}

TEST (AppShell, ResetToDefaultStateGivesAFreshProcessor)
{
    veln::standaloneSettingsOptions().getDefaultFile().deleteFile();

    {
        auto holder = makeHolder();
        auto& p = takeOver (*holder);
        // Preset, parameter and print are all moved off their defaults, so that each has something
        // to reset.
        p.presets.applyFactoryPreset (8);
        setReal (p, "humCut", 0.0f);
        p.engine.requestLearn();
        juce::Random noise (7);
        runBlocks (p, 190, &noise);
        ASSERT_TRUE (p.engine.hasPrint());
        holder->savePluginState();
    }

    {
        juce::StandaloneFilterWindow window ("VOQ-VELN", juce::Colours::black, makeHolder());
        auto& restored = processorOf (*window.getPluginHolder());
        // Proves that the saved state was loaded; otherwise the reset would have nothing to undo.
        ASSERT_EQ (restored.presets.currentName(), "Studio Polish");

        window.resetToDefaultState();
        // The reset deletes the old processor and creates another, so restored must not be used
        // from here on and the processor is fetched again.
        auto* holder = window.getPluginHolder();
        ASSERT_NE (holder, nullptr);
        auto& p = takeOver (*holder);
        expectDefaults (p);
        // Runs audio to show that no print turns up once the engine is processing.
        runBlocks (p, 2, nullptr);
        EXPECT_FALSE (p.engine.hasPrint());
        EXPECT_FALSE (EngineProbe (p.engine).printValid());

        // Saves the state after the reset, so the last start below reads what a user quitting now
        // would leave.
        holder->savePluginState();
    }

    // And the next start is a default start too.
    auto holder = makeHolder();
    expectDefaults (takeOver (*holder));
}
