#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelnProcessor;

/** Item IDs of the options menu. */
namespace OptionsMenuIds
{
inline constexpr int live = 1;
inline constexpr int studio = 2;
inline constexpr int clearPrint = 3;
inline constexpr int website = 4;
inline constexpr int microphonePrint = 5;
inline constexpr int undo = 6;
inline constexpr int redo = 7;
inline constexpr int audioSettings = 20; // 20..23: the application's own, see AudioInputStatus
inline constexpr int saveState = 21;
inline constexpr int loadState = 22;
inline constexpr int resetState = 23;
}

/** Undoes (or redoes) the last change of parameters, preset or learned print; false when there
    is none. Changes the parameter tree still holds back are taken into the step first. */
bool undoLastChange (VelnProcessor& processor, bool redo = false);

/** The maker's web site, from the build setting VELN_WEBSITE_URL (always https). */
juce::String websiteUrl();

/** The host name of the web site, as the menu shows it ("www.kestram.com"). */
juce::String websiteHost();

/** The options menu as it stands now: latency modes with the current one ticked, "Clear learned
    noise print" and "Use this noise print for the system microphone" (both enabled only while a
    print exists, also one restored without audio), the web site, Undo and Redo (Ctrl+Z,
    Ctrl+Shift+Z) while there is a step, and the system microphone's section
    (systemmic::addMenuSection).
*/
juce::PopupMenu buildOptionsMenu (VelnProcessor& processor);

/** Acts on a chosen options menu item; 0 (dismissed) and unknown IDs do nothing. */
void handleOptionsMenuResult (VelnProcessor& processor, int result);
