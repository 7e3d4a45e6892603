#pragma once

// Shared by the fuzz targets: one long-lived processor (as in the application, which receives
// many states and presets over its life) and the checks that it is still usable afterwards.
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/EngineProbe.h"
#include "processor/VelnProcessor.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz
{
/** Stops the run as a crash, so libFuzzer keeps the input. */
inline void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

/** Points HOME at a fresh temporary folder so preset files never touch the user's documents. */
inline void useSandboxHome()
{
    // Kept alive to the very end: the exit handler that removes the folder runs after statics die.
    static const std::string* const path = [] {
        const char* tmp = std::getenv ("TMPDIR");
        auto* p = new std::string (std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/veln-fuzz-XXXXXX");
        require (mkdtemp (p->data()) != nullptr);
        setenv ("HOME", p->c_str(), 1);
        return p;
    }();

    static const int registered = std::atexit ([] { juce::File (juce::String (*path)).deleteRecursively(); });
    juce::ignoreUnused (registered);
}

struct Harness
{
    Harness()
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.getStateInformation (defaultState);
    }

    void restoreDefaults()
    {
        processor.setStateInformation (defaultState.getData(), (int) defaultState.getSize());
    }

    /** Every parameter finite and in range, the print empty or 128 finite powers, finite audio
        out of noise in, and a saved state that restores to itself. */
    void checkUsable()
    {
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            require (ranged != nullptr);
            const auto value = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
            const auto& range = ranged->getNormalisableRange();
            require (std::isfinite (value) && value >= range.start && value <= range.end);
        }

        {
            const auto print = EngineProbe (processor.engine).publishedPrint();
            require (print.empty() || print.size() == (size_t) noiseprint::numPoints);

            for (auto v : print)
                require (std::isfinite (v) && v >= 0.0f);
        }

        for (int b = 0; b < 3; ++b)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.2f * (random.nextFloat() - 0.5f) + 0.3f * std::sin (0.03f * (float) i));

            processor.processBlock (buffer, midi);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    require (std::isfinite (buffer.getSample (c, i)));
        }

        // What is saved comes back: the reader takes it (a refusal would keep what was there, so
        // the values alone cannot tell), with every value, the name and the print. (The bytes may
        // differ once: a foreign tree may hold duplicate entries, of which the framework uses the
        // last.)
        const auto before = snapshot();
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        juce::String error;
        require (processor.restoreState (saved.getData(), saved.getSize(), error));
        require (snapshot() == before);
    }

    struct Snapshot
    {
        std::vector<float> values;
        juce::String name;
        std::vector<float> print;

        bool operator== (const Snapshot& other) const
        {
            return values == other.values && name == other.name && print == other.print;
        }
    };

    Snapshot snapshot()
    {
        Snapshot s;

        for (auto* p : processor.getParameters())
            s.values.push_back (processor.parameters.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID())->load());

        s.name = processor.presets.currentName();
        s.print = EngineProbe (processor.engine).publishedPrint();
        return s;
    }

    static constexpr int blockSize = 512;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VelnProcessor processor;
    juce::MemoryBlock defaultState;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    juce::Random random { 1 };
};

inline Harness& harness()
{
    static Harness h;
    return h;
}
}
