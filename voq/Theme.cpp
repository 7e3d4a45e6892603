#include "voq/Theme.h"

#include "base/SafeFiles.h"

#include <atomic>

namespace voq
{
namespace
{
std::atomic<bool> lightThemeFlag { false };

// Test hook behind setSettingsFolderOverride(); empty in the application.
juce::File& settingsFolderOverride()
{
    static juce::File folder;
    return folder;
}
} // namespace

bool isLightTheme()
{
    return lightThemeFlag.load();
}

void setLightTheme (bool light)
{
    lightThemeFlag.store (light);
}

const Palette& lightPalette()
{
    static const Palette p {
        juce::Colour (0xff121826), // text
        juce::Colour (0xff667085), // textMuted
        juce::Colour (0xff9aa3b5), // textDim
        juce::Colour (0xffd6dce8), // border
        juce::Colour (0xffffffff), // panelTop
        juce::Colour (0xfff5f7fc), // panelBottom
        juce::Colour (0xfff3f5fa), // inset
        juce::Colour (0x13141e46), // grid
        juce::Colour (0xffdde2ec), // trackOff
        juce::Colour (0xffeef1f7), // control
        juce::Colour (0xffe7ebf3), // background
        juce::Colour (0xffc6cdda), // tick
        juce::Colour (0xffdfe4ed), // arcTrack
    };
    return p;
}

const Palette& darkPalette()
{
    static const Palette p {
        juce::Colour (0xffe9eef8), // text
        juce::Colour (0xff7c879a), // textMuted
        juce::Colour (0xff4a5568), // textDim
        juce::Colour (0xff1c2432), // border
        juce::Colour (0xff10151f), // panelTop
        juce::Colour (0xff0a0d14), // panelBottom
        juce::Colour (0xff05080d), // inset
        juce::Colour (0x0effffff), // grid
        juce::Colour (0xff1a2230), // trackOff
        juce::Colour (0xff0b1018), // control
        juce::Colour (0xff070a10), // background
        juce::Colour (0xff2b3546), // tick
        juce::Colour (0xff151c28), // arcTrack
    };
    return p;
}

const Palette& palette()
{
    return isLightTheme() ? lightPalette() : darkPalette();
}

Accents& accents()
{
    static Accents a;
    return a;
}

void setSettingsFolderOverride (const juce::File& folder)
{
    settingsFolderOverride() = folder;
}

juce::File settingsFolder()
{
    auto folder = settingsFolderOverride();

    if (folder == juce::File())
    {
        auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

        // Without a documents folder, fall back to the home folder rather than a path
        // relative to wherever the program happens to run.
        if (documents == juce::File())
            documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        folder = documents.getChildFile ("KESTRAM").getChildFile ("VOQ");
    }

    folder.createDirectory();
    return folder;
}

juce::File themeFile()
{
    return settingsFolder().getChildFile ("theme.txt");
}

void readThemeFile()
{
    juce::MemoryBlock bytes;
    juce::String error;

    // A missing, unreadable or oversized file keeps the theme in memory instead of reading as
    // "dark"; the bound and the reader also keep a device or a named pipe from hanging the editor.
    if (! readFileBounded (themeFile(), maxKitFileBytes, bytes, error))
        return;

    setLightTheme (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()).trim().equalsIgnoreCase ("light"));
}

void writeThemeFile()
{
    // A failed write (a full disk) leaves the previous file as it was; the theme in memory holds.
    juce::String error;
    writeTextFileAtomically (themeFile(), isLightTheme() ? "light" : "dark", error);
}

void loadTheme (juce::LookAndFeel& lookAndFeel)
{
    applyThemeColours (lookAndFeel);
    readThemeFile();
    applyThemeColours (lookAndFeel);
}

void toggleTheme()
{
    setLightTheme (! isLightTheme());
    writeThemeFile();
}

juce::Colour menuBackground()
{
    return isLightTheme() ? juce::Colour (0xffffffff) : juce::Colour (0xff0b1018);
}

void applyThemeColours (juce::LookAndFeel& lf)
{
    const bool light = isLightTheme();
    const auto& p = palette();
    const auto accent = accents().accent;

    lf.setColour (juce::PopupMenu::backgroundColourId, menuBackground());
    lf.setColour (juce::PopupMenu::textColourId, p.text);
    lf.setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (light ? 0.18f : 0.22f));
    lf.setColour (juce::PopupMenu::highlightedTextColourId, p.text);
    lf.setColour (juce::PopupMenu::headerTextColourId, p.textMuted);
    lf.setColour (juce::Label::textColourId, p.text);
    lf.setColour (juce::TextEditor::textColourId, p.text);
    lf.setColour (juce::TextEditor::backgroundColourId, p.control);
    lf.setColour (juce::TextEditor::outlineColourId, p.border);
    lf.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    lf.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    // Selected text keeps the text colour (the framework's is white: unreadable on the light theme).
    lf.setColour (juce::TextEditor::highlightedTextColourId, p.text);
    lf.setColour (juce::CaretComponent::caretColourId, accent);
    lf.setColour (juce::TextButton::textColourOffId, p.text);
    lf.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    lf.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    lf.setColour (juce::AlertWindow::backgroundColourId, menuBackground());
    lf.setColour (juce::AlertWindow::textColourId, p.text);
    lf.setColour (juce::AlertWindow::outlineColourId, accent);
    lf.setColour (juce::TooltipWindow::backgroundColourId, menuBackground());
    lf.setColour (juce::TooltipWindow::textColourId, p.text);
    lf.setColour (juce::TooltipWindow::outlineColourId, accent.withAlpha ((juce::uint8) 0x80));
}

void repaintTree (juce::Component& component)
{
    component.repaint();

    for (auto* child : component.getChildren())
        repaintTree (*child);
}
} // namespace voq
