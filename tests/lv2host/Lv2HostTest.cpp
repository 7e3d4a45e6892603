// The LV2 bundle in a host of our own on lilv, with only a minimal host's features: parameter
// values on patch:Get and after instantiation and restores, the latency port from the first
// block after a restore, bypass that keeps the latency, and atom ports left unconnected.
#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace lv2host;

namespace
{
const std::string pluginUri = VELN_LV2_URI;

std::string prop (const char* id) { return pluginUri + ":" + id; }

struct Expected { const char* id; double value; const char* type; };

// The parameters' defaults and the atom types their values travel as.
const Expected defaults[] = {
    { "reduction", 18.0, LV2_ATOM__Float },   { "threshold", -52.0, LV2_ATOM__Float },
    { "sensitivity", 60.0, LV2_ATOM__Float }, { "smooth", 35.0, LV2_ATOM__Float },
    { "breath", 80.0, LV2_ATOM__Float },      { "keepBreaths", 1.0, LV2_ATOM__Bool },
    { "listen", 0.0, LV2_ATOM__Bool },        { "humCut", 1.0, LV2_ATOM__Bool },
    { "auto", 1.0, LV2_ATOM__Bool },          { "quality", 0.0, LV2_ATOM__Int },
};

World& world()
{
    static World w (VELN_LV2_BUNDLE);
    return w;
}

std::map<std::string, PatchSet> byProperty (const std::vector<PatchSet>& sets)
{
    std::map<std::string, PatchSet> result;

    for (const auto& s : sets)
        result[s.property] = s;

    return result;
}

void expectAllValues (const std::vector<PatchSet>& sets, const std::map<std::string, double>& changed = {})
{
    ASSERT_EQ (sets.size(), std::size (defaults));
    const auto values = byProperty (sets);
    ASSERT_EQ (values.size(), std::size (defaults)) << "a property was sent twice";

    for (const auto& d : defaults)
    {
        const auto it = values.find (prop (d.id));
        ASSERT_NE (it, values.end()) << d.id;
        const auto c = changed.find (d.id);
        EXPECT_DOUBLE_EQ (it->second.value, c != changed.end() ? c->second : d.value) << d.id;
        EXPECT_EQ (it->second.type, d.type) << d.id;
    }
}

float signalAt (int t)
{
    return 0.4f * std::sin (0.013f * (float) t + 1.0e-6f * (float) t * (float) t);
}

void feed (Instance& instance, int start, int n)
{
    for (int i = 0; i < n; ++i)
    {
        instance.input[0][(size_t) i] = signalAt (start + i);
        instance.input[1][(size_t) i] = -0.5f * signalAt (start + i);
    }
}
}

TEST (Lv2Host, TheTtlDeclaresTheTenParametersWithTheirDefaults)
{
    const auto properties = world().writableProperties();
    ASSERT_EQ (properties.size(), std::size (defaults));

    for (const auto& d : defaults)
    {
        EXPECT_NE (std::find (properties.begin(), properties.end(), prop (d.id)), properties.end()) << d.id;
        EXPECT_DOUBLE_EQ (world().defaultOf (prop (d.id)), d.value) << d.id;
    }
}

TEST (Lv2Host, ValuesAreAnnouncedAfterInstantiationAndPatchGetIsAnswered)
{
    Instance instance (world());
    ASSERT_TRUE (instance.valid());

    instance.run (256);
    expectAllValues (instance.received);

    // Nothing changed, nothing asked: nothing sent.
    instance.run (256);
    EXPECT_TRUE (instance.received.empty());

    instance.sendPatchGet();
    instance.run (256);
    expectAllValues (instance.received);

    // One property asked for: that one only.
    instance.sendPatchGet (prop ("threshold").c_str());
    instance.run (256);
    ASSERT_EQ (instance.received.size(), 1u);
    EXPECT_EQ (instance.received[0].property, prop ("threshold"));
    EXPECT_DOUBLE_EQ (instance.received[0].value, -52.0);

    // A value the host set is what a later patch:Get reports; a property the plug-in does not
    // have is ignored.
    instance.sendPatchSetFloat (prop ("reduction").c_str(), 25.0f);
    instance.run (256);
    instance.sendPatchGet (prop ("reduction").c_str());
    instance.sendPatchGet (prop ("noSuchParameter").c_str());
    instance.run (256);
    ASSERT_EQ (instance.received.size(), 1u);
    EXPECT_DOUBLE_EQ (instance.received[0].value, 25.0);
}

TEST (Lv2Host, RestoredStudioStateReportsItsLatencyAtTheFirstBlock)
{
    LilvState* studio = nullptr;
    {
        Instance source (world());
        source.sendPatchSetFloat (prop ("quality").c_str(), 1.0f);
        source.sendPatchSetFloat (prop ("reduction").c_str(), 12.0f);
        source.run (256);
        EXPECT_EQ (source.latency, 1024.0f);
        studio = source.saveState();
    }
    ASSERT_NE (studio, nullptr);

    // Restored into an instance that has run, and into one that has not run yet.
    for (const auto runFirst : { true, false })
    {
        Instance instance (world());

        if (runFirst)
        {
            instance.run (256);
            EXPECT_EQ (instance.latency, 512.0f);
        }

        instance.restoreState (studio);
        instance.run (64);
        EXPECT_EQ (instance.latency, 1024.0f) << runFirst;
        expectAllValues (instance.received, { { "quality", 1.0 }, { "reduction", 12.0 } });
    }

    lilv_state_free (studio);
}

TEST (Lv2Host, StudioPresetReportsItsLatencyAtTheFirstBlock)
{
    const auto uri = world().presetUri ("Studio Polish");
    ASSERT_FALSE (uri.empty());
    auto* node = lilv_new_uri (world().get(), uri.c_str());
    auto* preset = lilv_state_new_from_world (world().get(), &world().urids.mapFeature, node);
    lilv_node_free (node);
    ASSERT_NE (preset, nullptr);

    Instance instance (world());
    instance.run (128);
    ASSERT_EQ (instance.latency, 512.0f);
    instance.restoreState (preset);
    instance.run (128);
    EXPECT_EQ (instance.latency, 1024.0f);
    EXPECT_EQ (byProperty (instance.received)[prop ("quality")].value, 1.0);
    lilv_state_free (preset);
}

TEST (Lv2Host, QualityChangeReportsTheLatencyInTheSameRun)
{
    Instance instance (world());
    instance.run (128);
    ASSERT_EQ (instance.latency, 512.0f);
    instance.sendPatchSetFloat (prop ("quality").c_str(), 1.0f);
    instance.run (128);
    EXPECT_EQ (instance.latency, 1024.0f);
    instance.sendPatchSetFloat (prop ("quality").c_str(), 0.0f);
    instance.run (128);
    EXPECT_EQ (instance.latency, 512.0f);
}

TEST (Lv2Host, BypassKeepsTheSignalWhereTheLatencyPortSaysItIs)
{
    for (const auto studio : { 0.0f, 1.0f })
    {
        Instance instance (world());
        // Processing that changes nothing, so the processed and bypassed signals can be compared.
        instance.sendPatchSetFloat (prop ("quality").c_str(), studio);
        instance.sendPatchSetFloat (prop ("reduction").c_str(), 0.0f);
        instance.sendPatchSetFloat (prop ("humCut").c_str(), 0.0f);
        instance.sendPatchSetFloat (prop ("auto").c_str(), 0.0f);

        constexpr int block = 256;
        std::vector<float> out;
        int latency = 0;

        for (int b = 0; b < 120; ++b)
        {
            // Bypassed (the host's "enabled" off) from block 30 to 60 and from 90 on.
            instance.enabled = (b >= 30 && b < 60) || b >= 90 ? 0.0f : 1.0f;
            feed (instance, b * block, block);
            instance.run (block);
            latency = (int) instance.latency;
            out.insert (out.end(), instance.output[0].begin(), instance.output[0].begin() + block);
        }

        EXPECT_EQ (latency, studio > 0.5f ? 1024 : 512);
        float worst = 0.0f;

        for (int t = 4 * latency; t < (int) out.size(); ++t)
            worst = std::max (worst, std::abs (out[(size_t) t] - signalAt (t - latency)));

        EXPECT_LT (worst, 2.0e-3f) << studio;

        // Long after the last switch the bypassed output is the input, exactly.
        for (int t = 100 * block; t < (int) out.size(); ++t)
            ASSERT_EQ (out[(size_t) t], signalAt (t - latency)) << t;
    }
}

TEST (Lv2Host, RunsWithItsAtomAndControlPortsUnconnected)
{
    Instance instance (world(), false);
    ASSERT_TRUE (instance.valid());
    float peak = 0.0f;

    for (int b = 0; b < 40; ++b)
    {
        feed (instance, b * 512, 512);
        instance.run (512);

        for (int i = 0; i < 512; ++i)
            peak = std::max (peak, std::abs (instance.output[0][(size_t) i]));
    }

    // It processed: the voice-like sweep comes through.
    EXPECT_GT (peak, 0.05f);
}
