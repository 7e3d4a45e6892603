#pragma once

// The processor and preset suites' helpers: parameter access as a host has it, state blocks
// written and restored, in a sandboxed home folder.
#include "tests/support/IsolatedHome.h"
#include "engine/EngineProbe.h"
#include "processor/VelnProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace testing_processor
{
inline juce::RangedAudioParameter& param (VelnProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

/** The parameter's real value as the audio thread sees it. */
inline float raw (VelnProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

/** Sets a real value the way a host would. */
inline void setReal (VelnProcessor& p, const char* id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

inline juce::MemoryBlock stateOf (VelnProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (VelnProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Wraps XML text in the host block format: magic, length, text, zero byte. */
inline juce::MemoryBlock blockFromText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::XmlDocument doc (xmlText);

    if (auto xml = doc.getDocumentElement())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

inline std::vector<float> publishedPrint (VelnProcessor& p)
{
    return EngineProbe (p.engine).publishedPrint();
}

/** Hands the engine a print the way a restore does, then runs one block so it adopts it. */
inline void givePrint (VelnProcessor& p, const std::vector<float>& print)
{
    noiseprint::Points points {};
    EXPECT_EQ (print.size(), points.size());
    std::copy_n (print.begin(), std::min (print.size(), points.size()), points.begin());
    p.engine.loadPrint (points);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

inline std::vector<float> rampPrint()
{
    std::vector<float> print ((size_t) noiseprint::numPoints);

    for (size_t i = 0; i < print.size(); ++i)
        print[i] = 1.0e-6f * (float) (i + 1);

    return print;
}
}
