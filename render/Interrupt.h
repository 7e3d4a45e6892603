#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace veln::render
{
/** SIGINT, SIGTERM and SIGHUP stop a run: the work checks the flag between blocks and removes its
    temporary files. A run blocked in a read that never returns (a FIFO with no writer, a hung
    network file) cannot check it, so a watchdog removes every registered temporary file and
    ends the process with exitInterrupted when the run has not stopped shortly after the signal. */
namespace interrupt
{
/** Installs the handlers and starts the watchdog; once per process, from main. */
void install();

/** Set by the first signal. */
const std::atomic<bool>& requested();

/** Temporary files for the watchdog to remove; registering twice or removing an unknown file
    does nothing. Any thread. */
void registerTemporary (const juce::File& file);
void unregisterTemporary (const juce::File& file);
}
}
