#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace voq
{
/** The thirteen colours every kit widget draws from; one constant instance per theme. */
struct Palette
{
    juce::Colour text;        // primary text
    juce::Colour textMuted;   // secondary text and captions
    juce::Colour textDim;     // switch thumb when off
    juce::Colour border;      // 1-pixel outlines
    juce::Colour panelTop;    // top of a card's gradient
    juce::Colour panelBottom; // bottom of a card's gradient
    juce::Colour inset;       // recessed plot areas
    juce::Colour grid;        // translucent plot grid lines
    juce::Colour trackOff;    // switch track when off
    juce::Colour control;     // fill of buttons, selectors, editors
    juce::Colour background;  // window background
    juce::Colour tick;        // unlit knob ticks
    juce::Colour arcTrack;    // unlit knob arc
};

/** The application's brand pair; mutable, shared by the whole process. */
struct Accents
{
    juce::Colour accent { 0xff24c9ff };
    juce::Colour accent2 { 0xffb46bff };
};

/** The process-wide theme flag: true = light. Starts dark. */
bool isLightTheme();
void setLightTheme (bool light);

/** The constant palettes of the two themes. */
const Palette& lightPalette();
const Palette& darkPalette();

/** The palette of the current theme. Take it at the start of each paint; don't keep it. */
const Palette& palette();

/** The mutable accent pair. */
Accents& accents();

/** documents/KESTRAM/VOQ, created (with missing parents) on every call. */
juce::File settingsFolder();

/** Makes settingsFolder() return `folder` instead of documents/KESTRAM/VOQ; a default File
    restores the normal location. Only tests use this, so they never touch the user's settings.
*/
void setSettingsFolderOverride (const juce::File& folder);

/** The kit's files hold a word or a number; anything larger is not one of them. */
inline constexpr size_t maxKitFileBytes = 4096;

/** settingsFolder()/"theme.txt". */
juce::File themeFile();

/** Sets the theme flag from "theme.txt" when that exists as a file; otherwise leaves it. */
void readThemeFile();

/** Stores the current theme flag in "theme.txt" ("light" or "dark"); failures are ignored. */
void writeThemeFile();

/** The editor's theme loading: apply colours, read "theme.txt", apply colours again. */
void loadTheme (juce::LookAndFeel& lookAndFeel);

/** The theme switch's first two steps: flip the flag and store it. */
void toggleTheme();

/** The popup menus' background in the current theme (white in the light one). */
juce::Colour menuBackground();

/** Copies the themed colours into a framework look-and-feel (menus, editors, labels, buttons, alerts). */
void applyThemeColours (juce::LookAndFeel& lookAndFeel);

/** Repaints a component and, depth first in child order, every descendant. */
void repaintTree (juce::Component& component);
} // namespace voq
