#include "editor/MicrophonePrint.h"

#include "engine/PrintHandoff.h"
#include "base/SafeFiles.h"
#include "processor/VelnProcessor.h"

#include <algorithm>

juce::File microphonePrintFile()
{
    const auto path = printhandoff::defaultPath();
    return path.empty() ? juce::File() : juce::File (juce::String (path));
}

bool handPrintToMicrophone (VelnProcessor& processor, juce::String& error)
{
    noiseprint::Points points {};

    if (! processor.engine.copyPrint (points))
    {
        error = "There is no learned noise print to hand over. Learn the noise first.";
        return false;
    }

    const auto file = microphonePrintFile();

    if (file == juce::File())
    {
        error = "There is no home folder to keep the noise print in.";
        return false;
    }

    if (! file.getParentDirectory().createDirectory())
    {
        error = "The folder " + file.getParentDirectory().getFullPathName() + " cannot be made.";
        return false;
    }

    const auto text = printhandoff::encode (points, processor.presets.currentName().toStdString());

    juce::String writeError;

    // Atomic, so the microphone, reading at any moment, sees the old file or the new one.
    if (! writeFileAtomically (file, text.data(), text.size(), writeError))
    {
        error = file.getFullPathName() + " " + writeError;
        return false;
    }

    return true;
}
