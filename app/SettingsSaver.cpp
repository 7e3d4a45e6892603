#include "app/SettingsSaver.h"

#include "base/SafeFiles.h"

namespace veln
{
SettingsSaver::SettingsSaver (SettingsStore& s, const juce::File& f, std::function<void()> capture,
                              std::function<void (const juce::String&)> report)
    : store (s), file (f), captureState (std::move (capture)), reportFailure (std::move (report))
{
    handedOver = writtenCount = store.changeCount();
    writer = std::thread ([this] { writerLoop(); });
    startTimer (pollMilliseconds);
}

SettingsSaver::~SettingsSaver()
{
    stopTimer();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    wake.notify_all();
    writer.join();
}

void SettingsSaver::timerCallback()
{
    if (captureState)
        captureState();

    const auto count = store.changeCount();
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (count != handedOver)
    {
        if (firstUnsavedChange == 0.0)
            firstUnsavedChange = now;

        // Not debounced to the last change: a knob turned for a minute is still saved every
        // delay, so what is lost stays under a second.
        if (now - firstUnsavedChange >= delayMilliseconds)
        {
            auto text = store.toFileText().toStdString();

            {
                const std::lock_guard<std::mutex> lock (mutex);
                pending = std::move (text);
                pendingCount = count;
            }

            wake.notify_all();
            handedOver = count;
            firstUnsavedChange = 0.0;
        }
    }

    std::optional<juce::String> failure;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        failure.swap (unreportedFailure);
    }

    if (failure.has_value())
    {
        // Said once; a later success makes the next failure worth saying again.
        if (failure->isNotEmpty() && ! failureShown && reportFailure)
            reportFailure (*failure);

        failureShown = failure->isNotEmpty();
    }
}

bool SettingsSaver::write (const std::string& text, juce::String& error)
{
    // The framework's properties file makes the folder on a first start; so does this.
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        error = "The settings cannot be saved: the folder " + folder.getFullPathName() + " cannot be made.";
        return false;
    }

    juce::String reason;

    if (! writeFileAtomically (file, text.data(), text.size(), reason))
    {
        error = "The settings cannot be saved: " + file.getFullPathName() + " " + reason + ".";
        return false;
    }

    return true;
}

void SettingsSaver::writerLoop()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        wake.wait (lock, [this] { return stopping || pending.has_value(); });

        if (! pending.has_value())
            return;

        const auto text = std::move (*pending);
        const auto count = pendingCount;
        pending.reset();
        writing = true;
        lock.unlock();

        juce::String error;
        const bool ok = write (text, error);

        lock.lock();
        writing = false;

        if (ok)
            writtenCount = std::max (writtenCount, count);

        // Only a change of outcome is handed to the message thread: a failure after a success
        // (or the start), or a success after a failure (the empty text).
        if (! ok && succeededSinceFailure)
            unreportedFailure = error;
        else if (ok && ! succeededSinceFailure)
            unreportedFailure = juce::String();

        succeededSinceFailure = ok;
        wake.notify_all();
    }
}

bool SettingsSaver::saveNow (juce::String& error)
{
    if (captureState)
        captureState();

    const auto count = store.changeCount();
    const auto text = store.toFileText().toStdString();

    std::unique_lock<std::mutex> lock (mutex);
    wake.wait (lock, [this] { return ! writing && ! pending.has_value(); });

    if (count == writtenCount)
        return true;

    // The writer is idle and stays so while the lock is held.
    const bool ok = write (text, error);

    if (ok)
        writtenCount = count;

    handedOver = count;
    return ok;
}
}
