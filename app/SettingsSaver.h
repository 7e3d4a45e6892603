#pragma once

// Keeps the settings file up to date while the application runs, so a crash, a SIGKILL or a
// power cut loses at most about a second of work: the wrapper itself stores the processor's
// state only when it quits. The message thread takes the state a few times a second (the
// processor's state is read there, as a host reads it) and, shortly after a change, hands the
// file's text to a thread of its own that writes it atomically, so a slow disk never holds up
// the window.

#include "app/SettingsStore.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace veln
{
class SettingsSaver final : private juce::Timer
{
public:
    /** How often the state is taken, and how long after the first unsaved change it is written. */
    static constexpr int pollMilliseconds = 200;
    static constexpr int delayMilliseconds = 700;

    /** captureState puts the current state into the store (the holder's savePluginState);
        reportFailure gets one sentence the first time a write fails after a success (or after
        the start), on the message thread. Starts polling at once. */
    SettingsSaver (SettingsStore& store, const juce::File& file, std::function<void()> captureState,
                   std::function<void (const juce::String&)> reportFailure);

    /** Stops polling and waits for a write in progress; does not save (call saveNow first). */
    ~SettingsSaver() override;

    /** Takes the state and writes the file now if anything changed since the last write that
        succeeded, on the calling thread after any write in progress (at quit). False, and
        error says why, when the write fails. */
    bool saveNow (juce::String& error);

    /** True while the last write failed and that was reported. */
    bool failureReported() const noexcept { return failureShown; }

    /** Runs one poll as the timer does (for tests, which cannot wait for the timer). */
    void poll() { timerCallback(); }

private:
    void timerCallback() override;
    void writerLoop();
    bool write (const std::string& text, juce::String& error);

    SettingsStore& store;
    const juce::File file;
    const std::function<void()> captureState;
    const std::function<void (const juce::String&)> reportFailure;

    // Message thread only.
    std::uint64_t handedOver = 0;    // the change count of the last text handed to the writer
    double firstUnsavedChange = 0.0; // when a change not yet handed over was first seen; 0: none
    bool failureShown = false;

    // Shared with the writer thread, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::string> pending;
    std::uint64_t pendingCount = 0;
    std::uint64_t writtenCount = 0; // the change count of the last text written successfully
    bool writing = false;
    bool stopping = false;
    std::optional<juce::String> unreportedFailure; // the last write failed; empty after a success
    bool succeededSinceFailure = true;

    std::thread writer;
};
}
