/*
 * Opens and closes the plug-in's editor twice while a second thread keeps calling processBlock on
 * the same instance. The calling thread runs the message loop meanwhile and watches the block
 * count of AudioRunner to see that audio goes on, both with the editor open and after it is
 * closed. The output scan belongs to the audio thread and is read only once that thread has been
 * stopped.
 */
#include "tools/validator/Check.h"
#include "tools/validator/Expected.h"

#include <thread>

namespace validator
{
namespace
{
/** Calls processBlock continuously on its own thread, as an audio device would. */
class AudioRunner
{
public:
    // The thread starts inside the initialiser list and uses the other members at once, so it has
    // to stay the last member declared.
    explicit AudioRunner (juce::AudioPluginInstance& instanceToRun)
        : instance (instanceToRun),
          thread ([this] { run(); })
    {
    }

    // Joins the thread on every way out of checkEditor. The runner is declared after the instance
    // and so is destroyed first, which keeps the instance alive while processBlock may still run.
    ~AudioRunner()
    {
        stop();
    }

    // May be called twice: the second call, from the destructor, finds nothing left to join.
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocks() const noexcept { return blocksDone.load(); }
    // Not synchronised with run(), so call stop() first; blocks() is atomic and can be read at any
    // time.
    const SampleScan& scan() const noexcept { return outputScan; }

private:
    void run()
    {
        const int numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (numChannels, 512);
        juce::MidiBuffer midi;
        TestSignal signal (48000.0, 5);

        while (running)
        {
            buffer.clear();
            signal.fill (buffer, instance.getTotalNumInputChannels(), 0, 512);
            instance.processBlock (buffer, midi);
            outputScan.scan (buffer, instance.getTotalNumOutputChannels(), 512, "audio thread");
            ++blocksDone;
            // A 512-sample block lasts about 10.7 ms at 48 kHz, so this runs faster than real time
            // while leaving the processor some rest.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> running { true };
    std::atomic<int> blocksDone { 0 };
    SampleScan outputScan;
    std::thread thread;
};

/** Runs the message loop until the audio thread has done `count` more blocks. */
bool waitForBlocks (const AudioRunner& audio, int count)
{
    // Counts from the blocks done so far, so earlier rounds do not satisfy the wait. It gives up
    // after 3000 turns of about 10 ms, roughly 30 seconds.
    const auto target = audio.blocks() + count;

    for (int i = 0; i < 3000 && audio.blocks() < target; ++i)
        pumpMessages (10);

    return audio.blocks() >= target;
}
}

CheckResult checkEditor (PluginHost& host)
{
    CheckResult result;

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        result.fail ("no display to open the editor on (run under xvfb-run)");
        return result;
    }

    auto instance = makeInstance (host, 48000.0, 512, result);

    if (instance == nullptr)
        return result;

    if (! result.expect (instance->hasEditor(), "the plug-in says it has no editor"))
        return result;

    AudioRunner audio (*instance);

    for (int round = 1; round <= 2; ++round)
    {
        // The caller owns the editor. It must be gone before the next round, because
        // createEditorIfNeeded returns an existing editor instead of making a new one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

        if (! result.expect (editor != nullptr, "round " + juce::String (round) + ": no editor was created"))
            break;

        juce::DocumentWindow window ("VOQ-VELN editor check", juce::Colours::black, juce::DocumentWindow::closeButton);
        window.setUsingNativeTitleBar (true);
        // The window only borrows the editor, which is why it is detached below before the editor
        // is deleted.
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);

        result.expect (waitForBlocks (audio, 50), "round " + juce::String (round) + ": audio stopped while the editor was open");
        result.note ("round " + juce::String (round) + ": editor " + juce::String (editor->getWidth()) + " x "
                     + juce::String (editor->getHeight()) + " open during " + juce::String (audio.blocks()) + " blocks so far");
        result.expect (editor->getWidth() > 0 && editor->getHeight() > 0, "the editor has no size");

        // The framework's embedding component answers a window move with an asynchronous call that
        // holds a plain pointer to it; the messages the hiding causes are handled before it is deleted.
        window.clearContentComponent();
        window.setVisible (false);
        pumpMessages (200);
        // Deleted while the audio thread is still processing; the wait that follows shows whether
        // audio survives it.
        editor = nullptr;

        result.expect (waitForBlocks (audio, 20), "round " + juce::String (round) + ": audio stopped after the editor closed");
    }

    audio.stop();
    result.expect (audio.scan().clean(), audio.scan().summary());
    result.note ("audio thread: " + audio.scan().summary());
    return result;
}
}
