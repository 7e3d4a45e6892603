// Input sent through the X server with xdotool, for tests that drive the real windows.
#pragma once

#include "EditorTestSupport.h"

namespace editortest
{
/** Runs xdotool with the arguments while the message loop keeps going; true when it exited 0. */
inline bool xdotool (const juce::StringArray& args)
{
    juce::ChildProcess process;
    juce::StringArray command { "xdotool" };
    command.addArray (args);

    if (! process.start (command))
        return false;

    runUntil ([&process] { return ! process.isRunning(); }, 10000);
    return ! process.isRunning() && process.getExitCode() == 0;
}

inline bool xdotoolAvailable()
{
    juce::ChildProcess probe;
    return probe.start ("xdotool version") && probe.waitForProcessToFinish (5000) && probe.getExitCode() == 0;
}

/** The id of a component's native window once it has one, for xdotool's --window. */
inline juce::String windowIdOf (juce::Component& c)
{
    if (! runUntil ([&c] { return c.getPeer() != nullptr; }, 3000))
        return {};

    return juce::String ((juce::pointer_sized_int) c.getPeer()->getNativeHandle());
}
}
