// A host thread restores states and changes programs while the message thread does what the
// editor does every tick: reads the preset name, whether the settings differ from the preset,
// the program and the parameter values. scripts/tsan.sh runs it under ThreadSanitizer, where any
// unguarded access to the preset manager's name or baseline fails the run.
#include "tests/support/ProcessorHelpers.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <set>
#include <thread>

using namespace testing_processor;

namespace
{
/** A state block naming `name`, with one value moved so a restore changes something. */
juce::MemoryBlock stateNamed (const juce::String& name, float reduction)
{
    VelnProcessor source;
    setReal (source, "reduction", reduction);
    source.presets.setCurrentName (name);
    return stateOf (source);
}

TEST (PresetThreads, HostRestoresAndProgramChangesWhileTheEditorReads)
{
    VelnProcessor p;
    const juce::StringArray restoredNames { "Mine", "Noisy Room", "Someone Else's Take" };
    std::vector<juce::MemoryBlock> states;

    for (int i = 0; i < restoredNames.size(); ++i)
        states.push_back (stateNamed (restoredNames[i], 5.0f + 7.0f * (float) i));

    std::set<juce::String> known (restoredNames.begin(), restoredNames.end());

    for (const auto& preset : p.presets.factoryPresets)
        known.insert (preset.name);

    std::atomic<bool> hostDone { false };
    std::atomic<int> hostSteps { 0 };

    std::thread host ([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);

        for (int i = 0; std::chrono::steady_clock::now() < end || i < 200; ++i)
        {
            if (i % 3 == 2)
                p.setCurrentProgram (i % p.getNumPrograms());
            else
                restore (p, states[(size_t) i % states.size()]);

            hostSteps.fetch_add (1);
        }

        hostDone = true;
    });

    // The editor's tick, with the message loop turning so queued programs are applied here.
    int reads = 0, unknownNames = 0, badValues = 0;

    while (! hostDone.load())
    {
        const auto name = p.presets.currentName();
        unknownNames += known.count (name) == 1 ? 0 : 1;
        juce::ignoreUnused (p.presets.differsFromPreset(), p.getCurrentProgram());

        for (auto* id : ParamIds::all)
            badValues += std::isfinite (raw (p, id)) ? 0 : 1;

        ++reads;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    host.join();

    EXPECT_GE (hostSteps.load(), 200);
    EXPECT_GT (reads, 10);
    EXPECT_EQ (unknownNames, 0);
    EXPECT_EQ (badValues, 0);

    // Once the host is done, a last restore stands: a program still queued does not override it.
    // (A name with no file: the restored settings count as that preset's.)
    restore (p, states[0]);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (p.presets.currentName(), "Mine");
    EXPECT_NEAR (raw (p, "reduction"), 5.0f, 1.0e-4f);
    EXPECT_FALSE (p.presets.differsFromPreset());
}
} // namespace
