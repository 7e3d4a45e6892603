#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelnProcessor;

/** Hands the learned noise print and the preset name to the system microphone plug-in: writes
    the print file it reads when it starts, and which a running microphone takes within a second
    (in the user's data folder), replacing any earlier one whole. Returns false with the reason
    when there is no print or the file cannot be written; an earlier file is then left as it
    was. */
bool handPrintToMicrophone (VelnProcessor& processor, juce::String& error);

/** Where handPrintToMicrophone writes. */
juce::File microphonePrintFile();

/** Whether there is a print to hand over or clear: one the engine holds, or one restored from a
    saved state that no audio has taken up yet (no device is needed); false once cleared. */
bool printToHandOver (VelnProcessor& processor);

/** The application's side of the system microphone: it drives the voq-veln-mic tool, which
    switches the microphone on and off, picks its device and takes its settings. Message thread
    only; the tool runs on a thread of its own, one call at a time, so the window never waits
    for it. */
namespace systemmic
{
/** voq-veln-mic beside the running program, else on PATH ($VOQ_VELN_MIC_TOOL names it instead);
    a nonexistent file when there is none. */
juce::File findTool();

/** The parameters as `set` takes them ("reduction=18" ...); listen stays the microphone's own. */
juce::StringArray settingsArguments (VelnProcessor& processor);

/** Asks the tool for the microphone's state and devices in the background (not again while a
    question is open); the menu shows the answer from then on. */
void refreshState();

/** Whether a call of the tool is waiting, running or not yet answered. */
bool isAsking();

/** Adds the "SYSTEM MICROPHONE" section as the tool last answered: "VOQ-VELN microphone for every program"
    (ticked while on; choosing it switches), "Microphone" (the desktop's default and the devices
    present, the one in use ticked) and "Follow this window's settings" (ticked while on; while
    on, knob and preset changes reach the microphone within a fifth of a second). Greyed while
    there is no answer yet ("asking"), while a switch or device change runs ("switching on..."),
    and when the tool is not installed. Asks the tool again (refreshState), without waiting. */
void addMenuSection (juce::PopupMenu& menu, VelnProcessor& processor);

/** Acts on one of the section's items; false for any other ID. */
bool handleMenuResult (VelnProcessor& processor, int result);

/** Whether a window's settings are being followed now. */
bool isFollowing();

/** Item IDs of the section (the devices take deviceBase + their place, the default deviceBase). */
inline constexpr int switchItem = 8;
inline constexpr int followItem = 9;
inline constexpr int deviceBase = 100;
}
