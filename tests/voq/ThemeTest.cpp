/*
 * Tests the global light/dark flag and what depends on it: the one-word file that stores it, the
 * palettes, the colours applied to a look-and-feel, and the repainting of a component tree.
 * Because the flag outlives a single call, the tests set it explicitly before the step they check,
 * often to the opposite of the expected result or to both values in turn. File tests put something
 * at the theme path, read it and then look at the flag. The last test instead moves HOME to find
 * out where the settings folder is created.
 */
#include "KitTestSupport.h"
#include <cstdlib>
#include <functional>

#include <sys/stat.h>

using kittest::KitFixture;

namespace
{
class ThemeTest : public KitFixture
{
};

struct ThemeFileCase
{
    const char* content;
    bool expectLight;
};

class ThemeFileContent : public KitFixture, public ::testing::WithParamInterface<ThemeFileCase>
{
};
} // namespace

TEST_P (ThemeFileContent, ReadsLightOnlyForTrimmedCaseIgnoredLight)
{
    const auto param = GetParam();
    ASSERT_TRUE (voq::themeFile().replaceWithText (param.content));

    // Starting from both values shows that a readable file decides the flag in either direction,
    // so a word other than light switches a light theme to dark.
    for (const bool initial : { false, true })
    {
        voq::setLightTheme (initial);
        voq::readThemeFile();
        EXPECT_EQ (voq::isLightTheme(), param.expectLight) << "content '" << param.content << "', initial " << initial;
    }
}

// The whole trimmed word has to match, so LIGHTER is not accepted for its first five letters. In
// the last case the escape ends before the g, which is not a hex digit, so the text begins with a
// byte of value 1.
INSTANTIATE_TEST_SUITE_P (Cases, ThemeFileContent,
                          ::testing::Values (ThemeFileCase { "light", true },
                                             ThemeFileCase { " Light\r\n", true },
                                             ThemeFileCase { "LIGHT", true },
                                             ThemeFileCase { "LIGHTER", false },
                                             ThemeFileCase { "dark", false },
                                             ThemeFileCase { "", false },
                                             ThemeFileCase { "\x01garbage", false }));

TEST_F (ThemeTest, MissingFileOrFolderNamedThemeTxtKeepsTheFlag)
{
    for (const bool initial : { false, true })
    {
        // A recursive delete is used because the path may hold a folder as well as a file.
        voq::themeFile().deleteRecursively();
        voq::setLightTheme (initial);
        voq::readThemeFile();
        EXPECT_EQ (voq::isLightTheme(), initial) << "missing file";

        ASSERT_TRUE (voq::themeFile().createDirectory());
        // A folder has no content to read, so it is treated like a missing file and leaves the
        // flag alone, in contrast to a file with the wrong word, which sets it to dark.
        voq::readThemeFile();
        EXPECT_EQ (voq::isLightTheme(), initial) << "folder named theme.txt";
        voq::themeFile().deleteRecursively();
    }
}

TEST_F (ThemeTest, DevicesPipesAndHugeFilesNeitherHangNorChangeTheFlag)
{
    struct Case
    {
        const char* name;
        std::function<void()> make;
        bool keepsFlag;
    };
    // Each entry creates its own obstacle at the theme path. Reading the link to its end would
    // never finish, and the padded file is 10005 characters long.
    const Case cases[] = {
        { "a link to an endless device", [] { juce::File ("/dev/zero").createSymbolicLink (voq::themeFile(), true); }, true },
        { "a file far too large", [] { voq::themeFile().replaceWithText ("light" + juce::String::repeatedString (" ", 10000)); }, true },
        // A named pipe is not read at all (a writer that never writes would hang the editor).
        { "a named pipe", [] { ::mkfifo (voq::themeFile().getFullPathName().toRawUTF8(), 0600); }, true },
    };

    for (const auto& c : cases)
    {
        voq::themeFile().deleteRecursively();
        c.make();
        // The return values of the calls that create the entries are not checked, so this confirms
        // that something is there. Otherwise the test could pass merely because the file is
        // missing.
        ASSERT_TRUE (voq::themeFile().exists() || voq::themeFile().isSymbolicLink()) << c.name;

        // The flag starts light, so content taken for any other word would turn it dark and be
        // noticed.
        voq::setLightTheme (true);
        voq::readThemeFile();
        EXPECT_EQ (voq::isLightTheme(), c.keepsFlag) << c.name;
    }

    // Storing replaces what is there, whatever it was, with the word.
    voq::setLightTheme (false);
    voq::themeFile().deleteRecursively();
    // The old text is longer than the new word, so writing over it without shortening the file
    // would leave part of it behind after "dark".
    ASSERT_TRUE (voq::themeFile().replaceWithText ("light and more"));
    voq::writeThemeFile();
    EXPECT_EQ (voq::themeFile().loadFileAsString(), "dark");
    // Only the theme file itself may remain in the folder; a leftover from an intermediate write
    // would raise the count to 2.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1) << "a temporary file was left";
}

TEST_F (ThemeTest, TogglingStoresExactlyTheWord)
{
    voq::setLightTheme (false);
    ASSERT_FALSE (voq::themeFile().exists());

    voq::toggleTheme();
    EXPECT_TRUE (voq::isLightTheme());
    juce::MemoryBlock bytes;
    // Compares raw bytes, because loading as a string would hide a byte order mark. Five bytes
    // means the word alone, without a line ending.
    ASSERT_TRUE (voq::themeFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "light");
    EXPECT_EQ (bytes.getSize(), 5u);

    voq::toggleTheme();
    EXPECT_FALSE (voq::isLightTheme());
    EXPECT_EQ (voq::themeFile().loadFileAsString(), "dark");
}

TEST_F (ThemeTest, LoadThemeAppliesTheStoredThemeToTheLookAndFeel)
{
    juce::LookAndFeel_V4 lf;
    voq::setLightTheme (false);
    ASSERT_TRUE (voq::themeFile().replaceWithText ("light"));

    // The flag is dark and the file says light, so the colours below come out right only if the
    // file is read before they are applied.
    voq::loadTheme (lf);

    EXPECT_TRUE (voq::isLightTheme());
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), voq::lightPalette().text);
}

TEST_F (ThemeTest, PaletteFollowsTheFlag)
{
    voq::setLightTheme (true);
    // Compares addresses, not colours: palette() has to return a reference to the shared object,
    // not a copy.
    EXPECT_EQ (&voq::palette(), &voq::lightPalette());
    EXPECT_EQ (voq::palette().background, juce::Colour (0xffe7ebf3));
    voq::setLightTheme (false);
    EXPECT_EQ (&voq::palette(), &voq::darkPalette());
    EXPECT_EQ (voq::palette().background, juce::Colour (0xff070a10));
    EXPECT_EQ (voq::palette().grid.getAlpha(), 0x0e);
}

TEST_F (ThemeTest, ColourTableInBothThemes)
{
    // The table below uses its own copy of the accent, so it checks that the colours really are
    // taken from these global values.
    voq::accents().accent = juce::Colour (0xff1fe0a6);
    voq::accents().accent2 = juce::Colour (0xff24c9ff);

    for (const bool light : { true, false })
    {
        voq::setLightTheme (light);
        const auto& p = voq::palette();
        const juce::Colour accent (0xff1fe0a6);
        const juce::Colour menu (light ? 0xffffffff : 0xff0b1018);

        // A new look-and-feel for each theme, so no colour set in the first pass can hide one that
        // is not set in the second.
        juce::LookAndFeel_V4 lf;
        voq::applyThemeColours (lf);

        const std::vector<std::pair<int, juce::Colour>> expected {
            { juce::PopupMenu::backgroundColourId, menu },
            { juce::PopupMenu::textColourId, p.text },
            { juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha ((juce::uint8) (light ? 0x2e : 0x38)) },
            { juce::PopupMenu::highlightedTextColourId, p.text },
            { juce::PopupMenu::headerTextColourId, p.textMuted },
            { juce::Label::textColourId, p.text },
            { juce::TextEditor::textColourId, p.text },
            { juce::TextEditor::backgroundColourId, p.control },
            { juce::TextEditor::outlineColourId, p.border },
            { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff1fe0a6) },
            { juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59) },
            { juce::CaretComponent::caretColourId, accent },
            { juce::TextButton::textColourOffId, p.text },
            { juce::TextButton::textColourOnId, juce::Colour (0xffffffff) },
            { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000) },
            { juce::AlertWindow::backgroundColourId, menu },
            { juce::AlertWindow::textColourId, p.text },
            { juce::AlertWindow::outlineColourId, accent },
        };

        for (const auto& [id, colour] : expected)
            EXPECT_EQ (lf.findColour (id).getARGB(), colour.getARGB())
                << (light ? "light" : "dark") << " id 0x" << juce::String::toHexString (id);
    }
}

// Text in a text field, selected or not, stands out from what is behind it in both themes (WCAG's
// contrast ratio for body text, 4.5:1).
TEST_F (ThemeTest, TextFieldTextIsReadableSelectedOrNotInBothThemes)
{
    const auto luminance = [] (juce::Colour c) {
        // Converts a gamma-encoded channel to linear light, since the weights in the next line
        // apply to linear values.
        const auto channel = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * channel (c.getFloatRed()) + 0.7152f * channel (c.getFloatGreen()) + 0.0722f * channel (c.getFloatBlue());
    };
    const auto contrast = [&luminance] (juce::Colour a, juce::Colour b) {
        const auto la = luminance (a), lb = luminance (b);
        // The lighter colour goes on top, so the order of the arguments does not matter. White on
        // black gives 1.05 / 0.05 = 21, and two equal colours give 1.
        return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
    };

    for (const bool light : { true, false })
    {
        SCOPED_TRACE (light ? "light" : "dark");
        voq::setLightTheme (light);
        juce::LookAndFeel_V4 lf;
        voq::applyThemeColours (lf);
        const auto background = lf.findColour (juce::TextEditor::backgroundColourId);
        // The highlight colour is translucent, so it is blended over the field's background first;
        // its contrast alone would not be what the user sees.
        const auto selection = background.overlaidWith (lf.findColour (juce::TextEditor::highlightColourId));

        EXPECT_GE (contrast (lf.findColour (juce::TextEditor::textColourId), background), 4.5f);
        EXPECT_GE (contrast (lf.findColour (juce::TextEditor::highlightedTextColourId), selection), 4.5f);
    }
}

TEST_F (ThemeTest, RepaintTreeVisitsEveryDescendantInChildOrder)
{
    std::vector<juce::String> log;

    // root
    //   a
    //     a1
    //     a2
    //   b
    //     b1
    juce::Component root ("root"), a ("a"), a1 ("a1"), a2 ("a2"), b ("b"), b1 ("b1");
    a.addAndMakeVisible (a1);
    a.addAndMakeVisible (a2);
    b.addAndMakeVisible (b1);
    root.addAndMakeVisible (a);
    root.addAndMakeVisible (b);
    // Adding the children made them visible, but the root has no parent here and must be shown
    // explicitly. JUCE ignores repaints of hidden or empty components, which is also why each one
    // gets a size below.
    root.setVisible (true);

    for (auto* c : { &root, &a, &a1, &a2, &b, &b1 })
    {
        c->setBounds (0, 0, 10, 10);
        kittest::RepaintRecorder::attach (*c, log);
    }

    voq::repaintTree (root);

    // A parent comes before its children, and a's whole subtree before b, so the order of the log
    // matters as well as its entries.
    EXPECT_EQ (log, (std::vector<juce::String> { "root", "a", "a1", "a2", "b", "b1" }));
}

TEST (SettingsFolder, IsKestramVoqInsideTheDocumentsFolderAndIsCreated)
{
    // Resolve the documents folder under a temporary HOME, so the real user's folder is untouched.
    const auto home = juce::File::createTempFile ("voq-home");
    // createTempFile only picks an unused name, so the folder itself still has to be made.
    ASSERT_TRUE (home.createDirectory());
    // Copied into a String, because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const juce::String oldHome (std::getenv ("HOME"));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto folder = voq::settingsFolder();
    // Looked up while HOME still points to the temporary folder; after the restore below it would
    // give the real documents folder.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // Restored before the expectations, so code that runs after the two lookups sees the original
    // HOME again.
    setenv ("HOME", oldHome.toRawUTF8(), 1);

    EXPECT_TRUE (documents.isAChildOf (home));
    EXPECT_EQ (folder, documents.getChildFile ("KESTRAM").getChildFile ("VOQ"));
    EXPECT_TRUE (folder.isDirectory());
    home.deleteRecursively();
}
