#pragma once

#include <juce_core/juce_core.h>

class VelnProcessor;

/** Hands the learned noise print and the preset name to the system microphone plug-in: writes
    the print file it reads when it starts (in the user's data folder), replacing any earlier one
    whole. Returns false with the reason when there is no print or the file cannot be written;
    an earlier file is then left as it was. */
bool handPrintToMicrophone (VelnProcessor& processor, juce::String& error);

/** Where handPrintToMicrophone writes. */
juce::File microphonePrintFile();
