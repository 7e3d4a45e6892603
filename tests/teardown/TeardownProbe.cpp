// The plug-in the teardown tests load, built only for them: VOQ-VELN's processor with one more
// timer, whose callback holds the plug-in's message thread inside a call on the processor for
// 20 ms of every 21, where the parameter tree's timer holds it for a moment whenever a
// parameter moves. A host thread that begins destroying the processor while that callback runs
// is reported and aborts the process, so the window a wrapper must close is wide and missing
// it is a certain failure instead of a rare crash.
#include "processor/VelnProcessor.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
class TeardownProbeProcessor final : public VelnProcessor
{
public:
    TeardownProbeProcessor() { probe.startTimer (1); }

    ~TeardownProbeProcessor() override
    {
        if (probe.inCallback.load())
        {
            std::fputs ("teardown probe: the processor is being destroyed while the plug-in's message thread "
                        "runs a timer callback on it\n",
                        stderr);
            std::abort();
        }

        probe.stopTimer();
    }

    bool hasEditor() const override { return false; }

private:
    struct Probe final : juce::Timer
    {
        explicit Probe (juce::AudioProcessor& p) : owner (p) {}

        void timerCallback() override
        {
            inCallback = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

            // What the parameter tree's timer does: the parameters' values into a value tree.
            for (auto* parameter : owner.getParameters())
                values.setProperty (juce::Identifier ("p" + juce::String (parameter->getParameterIndex())),
                                    parameter->getValue(), nullptr);

            inCallback = false;
        }

        juce::AudioProcessor& owner;
        juce::ValueTree values { "probe" };
        std::atomic<bool> inCallback { false };
    };

    Probe probe { *this };
};
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TeardownProbeProcessor(); }
