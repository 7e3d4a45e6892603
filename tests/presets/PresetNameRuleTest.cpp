// A user preset never takes a factory preset's name, a file that took one before stays reachable,
// and deleting the preset in force leaves no name of a file that is gone.
#include "tests/support/ProcessorHelpers.h"

#include "presets/files/UserPresetFiles.h"

using namespace testing_processor;

namespace
{
class PresetNameRule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presetsFolder().deleteRecursively();
        folder = presetsFolder();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        juce::File (juce::String (testing_home::sandboxPath())).getChildFile (".local").deleteRecursively();
    }

    juce::File write (const juce::String& name)
    {
        auto file = folder.getChildFile (name + ".voqp");
        EXPECT_TRUE (file.replaceWithText ("<VOQPRESET product=\"VOQ-VELN\"><P id=\"reduction\" v=\"31.0\"/></VOQPRESET>"));
        return file;
    }

    int factoryIndex (const juce::String& name) const
    {
        for (size_t i = 0; i < p.presets.factoryPresets.size(); ++i)
            if (p.presets.factoryPresets[i].name == name)
                return (int) i;

        return -1;
    }

    VelnProcessor p;
    juce::File folder;
};
} // namespace

TEST_F (PresetNameRule, SaveAndRenameRefuseAFactoryNameWithTheSameSentence)
{
    const auto mine = write ("Mine");

    for (const juce::String typed : { "Rap Tight", "default", "  Noisy Room  ", "PODCAST VOICE" })
    {
        const auto problem = p.presets.factoryNameProblem (typed.trim());
        ASSERT_TRUE (problem.contains ("factory preset")) << typed;

        p.presets.setCurrentName ("Before");
        juce::String error;
        EXPECT_FALSE (p.presets.saveUserPreset (typed, error)) << typed;
        EXPECT_TRUE (error.contains ("factory preset")) << error;
        EXPECT_EQ (p.presets.currentName(), "Before");

        EXPECT_FALSE (p.presets.renameUserPreset (mine, typed, error)) << typed;
        EXPECT_EQ (error, problem);
        EXPECT_TRUE (mine.existsAsFile());
    }

    EXPECT_EQ (listUserPresets().size(), 1);

    // Names that only contain a factory name are fine.
    EXPECT_TRUE (p.presets.factoryNameProblem ("Rap Tight 2").isEmpty());
    EXPECT_TRUE (p.presets.saveUserPreset ("My Rap Tight"));
}

TEST_F (PresetNameRule, AnOldFileWithAFactoryNameIsFoundWhenItIsTheOneInForce)
{
    const auto rapTight = factoryIndex ("Rap Tight");
    ASSERT_GE (rapTight, 0);
    const auto numFactory = (int) p.presets.factoryPresets.size();
    const auto old = write ("Rap Tight");
    write ("Zeta");
    const auto files = listUserPresets();
    ASSERT_EQ (files.size(), 2);

    // The factory preset: the factory entry.
    p.presets.applyFactoryPreset (rapTight);
    EXPECT_EQ (p.presets.currentIndex (files), rapTight);

    // The file: its own entry, so it can be renamed or deleted, and its values are compared with.
    ASSERT_TRUE (p.presets.loadUserPreset (old));
    EXPECT_EQ (p.presets.currentIndex (files), numFactory + 0);
    EXPECT_FALSE (p.presets.differsFromPreset());

    juce::String error;
    ASSERT_TRUE (p.presets.renameUserPreset (old, "Rap Tight (old)", error)) << error;
    EXPECT_EQ (p.presets.currentName(), "Rap Tight (old)");

    // A restored state naming the factory preset means the factory preset.
    p.presets.restoreName ("Rap Tight");
    write ("Rap Tight");
    EXPECT_EQ (p.presets.currentIndex (listUserPresets()), rapTight);
}

TEST_F (PresetNameRule, DeletingThePresetInForceNamesDefault)
{
    const auto file = write ("Gone");
    ASSERT_TRUE (p.presets.loadUserPreset (file));
    ASSERT_EQ (p.presets.currentName(), "Gone");

    juce::String error;
    ASSERT_TRUE (p.presets.deleteUserPreset (file, error)) << error;

    EXPECT_EQ (p.presets.currentName(), "Default");
    EXPECT_TRUE (p.presets.differsFromPreset()); // reduction 31 is not Default's
    EXPECT_EQ (p.presets.currentIndex (listUserPresets()), 0);
}

TEST_F (PresetNameRule, DeletingAnotherPresetKeepsTheName)
{
    const auto kept = write ("Kept");
    const auto other = write ("Other");
    ASSERT_TRUE (p.presets.loadUserPreset (kept));

    juce::String error;

    ASSERT_TRUE (p.presets.deleteUserPreset (other, error)) << error;

    EXPECT_EQ (p.presets.currentName(), "Kept");
}
