// The LV2 bundle in a host of our own on lilv, with only a minimal host's features: the
// parameters' control ports with their units, parameter values on patch:Get and never unasked,
// the latency port from the first block after a restore, bypass that keeps the latency, and
// atom ports left unconnected.
#include "Lv2Host.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <thread>

using namespace lv2host;

namespace
{
const std::string pluginUri = VELN_LV2_URI;

std::string prop (const char* id) { return pluginUri + ":" + id; }

struct Expected
{
    const char* id;
    double value;
    const char* type;
    float minimum, maximum;
    const char* unit;
};

#define UNIT(name) "http://lv2plug.in/ns/extensions/units#" name

// The parameters in port order: defaults, the atom types their values travel as, ranges, units
// (those of the microphone bundle's ports).
const Expected defaults[] = {
    { "reduction", 18.0, LV2_ATOM__Float, 0, 40, UNIT ("db") },
    { "threshold", -52.0, LV2_ATOM__Float, -80, -20, UNIT ("db") },
    { "sensitivity", 60.0, LV2_ATOM__Float, 0, 100, UNIT ("pc") },
    { "smooth", 35.0, LV2_ATOM__Float, 0, 100, UNIT ("pc") },
    { "breath", 80.0, LV2_ATOM__Float, 0, 100, UNIT ("pc") },
    { "keepBreaths", 1.0, LV2_ATOM__Bool, 0, 1, "" },
    { "listen", 0.0, LV2_ATOM__Bool, 0, 1, "" },
    { "humCut", 1.0, LV2_ATOM__Bool, 0, 1, "" },
    { "auto", 1.0, LV2_ATOM__Bool, 0, 1, "" },
    { "quality", 0.0, LV2_ATOM__Int, 0, 1, "" },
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

// The value of one property, asked for with patch:Get.
double valueOf (Instance& instance, const char* id)
{
    instance.sendPatchGet (prop (id).c_str());
    instance.run (64);
    EXPECT_EQ (instance.received.size(), 1u) << id;
    return instance.received.empty() ? NAN : instance.received[0].value;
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

TEST (Lv2Host, TheTtlDeclaresEachParameterOnceAsAControlPortWithItsDefault)
{
    // Hosts show control ports; the properties listed as well would show each parameter twice.
    EXPECT_TRUE (world().properties (LV2_PATCH__writable).empty());
    EXPECT_TRUE (world().properties (LV2_PATCH__readable).empty());

    std::vector<ControlPort> parameters;
    std::map<std::string, uint32_t> fixed;

    for (const auto& port : world().controlInputs())
    {
        if (port.designated)
            fixed[port.symbol] = port.index;
        else
            parameters.push_back (port);
    }

    // The fixed ports keep their indices; the parameters follow them.
    EXPECT_EQ (fixed, (std::map<std::string, uint32_t> { { "freeWheeling", 7 }, { "enabled", 8 } }));
    ASSERT_EQ (parameters.size(), std::size (defaults));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& d = defaults[i];
        const auto& port = parameters[i];
        const std::string type = d.type;
        EXPECT_EQ (port.symbol, d.id);
        EXPECT_EQ (port.index, 9 + i) << d.id;
        EXPECT_EQ (port.defaultValue, (float) d.value) << d.id;
        EXPECT_EQ (port.minimum, d.minimum) << d.id;
        EXPECT_EQ (port.maximum, d.maximum) << d.id;
        EXPECT_EQ (port.toggled, type == LV2_ATOM__Bool) << d.id;
        EXPECT_EQ (port.integer, type == LV2_ATOM__Int) << d.id;
        EXPECT_EQ (port.enumeration, type == LV2_ATOM__Int) << d.id;
        EXPECT_EQ (port.unit, d.unit) << d.id;
        EXPECT_EQ (world().unitOf (prop (d.id)), d.unit) << d.id;

        if (type == LV2_ATOM__Int)
        {
            EXPECT_EQ (port.scalePoints, (std::vector<float> { 0.0f, 1.0f })) << d.id;
        }

        // The patch property the plug-in still answers for has the same default.
        EXPECT_DOUBLE_EQ (world().defaultOf (prop (d.id)), d.value) << d.id;
    }
}

TEST (Lv2Host, ControlPortValuesAreAppliedOnceAndNotSentBack)
{
    Instance instance (world());
    instance.run (256);
    EXPECT_TRUE (instance.received.empty());

    instance.controls["reduction"] = 25.0f;
    instance.controls["humCut"] = 0.0f;
    instance.controls["quality"] = 1.0f;
    instance.run (256);
    // The host's own values are not echoed as patch:Set, and the latency follows in the same run.
    EXPECT_TRUE (instance.received.empty());
    EXPECT_EQ (instance.latency, 1024.0f);
    instance.sendPatchGet();
    instance.run (256);
    expectAllValues (instance.received, { { "reduction", 25.0 }, { "humCut", 0.0 }, { "quality", 1.0 } });

    // Out of range is clamped; a value that is not a number is ignored.
    instance.controls["threshold"] = -500.0f;
    instance.controls["smooth"] = NAN;
    instance.run (256);
    EXPECT_DOUBLE_EQ (valueOf (instance, "threshold"), -80.0);
    EXPECT_DOUBLE_EQ (valueOf (instance, "smooth"), 35.0);

    // A change from elsewhere stays while the port keeps its value, and the port's next change wins.
    instance.sendPatchSetFloat (prop ("reduction").c_str(), 10.0f);
    for (int i = 0; i < 5; ++i)
        instance.run (256);
    EXPECT_DOUBLE_EQ (valueOf (instance, "reduction"), 10.0);
    instance.controls["reduction"] = 30.0f;
    instance.run (256);
    EXPECT_DOUBLE_EQ (valueOf (instance, "reduction"), 30.0);
}

TEST (Lv2Host, AStateRestoredBehindUnchangedPortsStaysUntilAPortChanges)
{
    LilvState* studio = nullptr;
    {
        Instance source (world());
        source.controls["quality"] = 1.0f;
        source.controls["reduction"] = 12.0f;
        source.run (256);
        EXPECT_EQ (source.latency, 1024.0f);
        studio = source.saveState();
    }
    ASSERT_NE (studio, nullptr);

    // A host that restores only the plug-in's state: its ports stay at the defaults.
    for (const auto runFirst : { true, false })
    {
        Instance instance (world());

        if (runFirst)
            instance.run (256);

        instance.restoreState (studio);

        for (int i = 0; i < 10; ++i)
            instance.run (256);

        EXPECT_EQ (instance.latency, 1024.0f) << runFirst;
        EXPECT_DOUBLE_EQ (valueOf (instance, "reduction"), 12.0) << runFirst;
        EXPECT_DOUBLE_EQ (valueOf (instance, "quality"), 1.0) << runFirst;

        instance.controls["reduction"] = 20.0f;
        instance.run (256);
        EXPECT_DOUBLE_EQ (valueOf (instance, "reduction"), 20.0) << runFirst;
        EXPECT_DOUBLE_EQ (valueOf (instance, "quality"), 1.0) << runFirst;
    }

    // A host that restores the ports' values with the state, as sessions do.
    Instance instance (world());
    instance.run (256);
    instance.restoreState (studio, true);
    EXPECT_TRUE (instance.refusedPortValues.empty());
    EXPECT_EQ (instance.controls["quality"], 1.0f);
    EXPECT_EQ (instance.controls["reduction"], 12.0f);
    instance.sendPatchGet();
    instance.run (256);
    EXPECT_EQ (instance.latency, 1024.0f);
    expectAllValues (instance.received, { { "quality", 1.0 }, { "reduction", 12.0 } });

    lilv_state_free (studio);
}

TEST (Lv2Host, PatchSetIsSentOnlyInAnswerToPatchGet)
{
    // The properties are not listed as patch:writable or readable, so a patch:Set the host did
    // not ask for is one hosts warn about ("patch:Set for unknown property").
    Instance instance (world());
    ASSERT_TRUE (instance.valid());

    instance.run (256);
    EXPECT_TRUE (instance.received.empty());

    // Nor are the values the plug-in changed itself, by a preset or a state.
    const auto uri = world().presetUri ("Studio Polish");
    auto* node = lilv_new_uri (world().get(), uri.c_str());
    auto* preset = lilv_state_new_from_world (world().get(), &world().urids.mapFeature, node);
    lilv_node_free (node);
    ASSERT_NE (preset, nullptr);
    instance.restoreState (preset);
    lilv_state_free (preset);
    instance.run (256);
    EXPECT_TRUE (instance.received.empty());

    // A program from the host's thread is applied on the plug-in's message thread, a moment
    // later; each run meanwhile answers the patch:Get and sends nothing else (valueOf checks).
    for (int wait = 0; wait < 400 && valueOf (instance, "reduction") != 16.0; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_DOUBLE_EQ (valueOf (instance, "reduction"), 16.0);

    auto* studio = instance.saveState();
    ASSERT_NE (studio, nullptr);
    {
        Instance restored (world());
        restored.restoreState (studio);
        restored.run (256);
        EXPECT_TRUE (restored.received.empty());
        EXPECT_DOUBLE_EQ (valueOf (restored, "threshold"), -56.0);
    }
    lilv_state_free (studio);

    instance.sendPatchGet();
    instance.run (256);
    expectAllValues (instance.received, { { "reduction", 16.0 }, { "threshold", -56.0 }, { "sensitivity", 55.0 }, { "smooth", 45.0 }, { "breath", 85.0 }, { "quality", 1.0 } });

    // One property asked for: that one only.
    instance.sendPatchGet (prop ("threshold").c_str());
    instance.run (256);
    ASSERT_EQ (instance.received.size(), 1u);
    EXPECT_EQ (instance.received[0].property, prop ("threshold"));
    EXPECT_DOUBLE_EQ (instance.received[0].value, -56.0);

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
        instance.sendPatchGet();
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
    // The preset carries the ports' values, as floats, so the host's controls follow it.
    instance.restoreState (preset, true);
    EXPECT_TRUE (instance.refusedPortValues.empty());
    EXPECT_EQ (instance.controls["quality"], 1.0f);
    EXPECT_EQ (instance.controls["reduction"], 16.0f);
    EXPECT_EQ (instance.controls["threshold"], -56.0f);
    instance.sendPatchGet();
    instance.run (128);
    EXPECT_EQ (instance.latency, 1024.0f);
    EXPECT_EQ (byProperty (instance.received)[prop ("quality")].value, 1.0);
    EXPECT_EQ (byProperty (instance.received)[prop ("reduction")].value, 16.0);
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

TEST (Lv2Host, TheEditorWritesThePlugInsOwnChangesToTheControlPorts)
{
    Instance instance (world());
    instance.run (256);
    Editor editor (world(), instance);

    if (editor.reason == Editor::noDisplay)
        GTEST_SKIP() << "no X display";

    ASSERT_TRUE (editor.valid()) << editor.reason;
    editor.idle();
    editor.writes.clear();

    std::map<uint32_t, std::string> symbols;

    for (const auto& port : world().controlInputs())
        symbols[port.index] = port.symbol;

    const auto written = [&] {
        std::map<std::string, float> result;

        for (const auto& w : editor.writes)
        {
            EXPECT_EQ (w.protocol, 0u);
            result[symbols[w.port]] = w.value;
        }

        editor.writes.clear();
        return result;
    };

    // A program chosen on the UI thread (where hosts call a preset's restore) moves the host's
    // controls through the editor, here with no port values from the preset itself.
    const auto uri = world().presetUri ("Studio Polish");
    auto* node = lilv_new_uri (world().get(), uri.c_str());
    auto* preset = lilv_state_new_from_world (world().get(), &world().urids.mapFeature, node);
    lilv_node_free (node);
    ASSERT_NE (preset, nullptr);
    instance.restoreState (preset);
    lilv_state_free (preset);
    editor.idle();

    auto values = written();
    EXPECT_EQ (values["reduction"], 16.0f);
    EXPECT_EQ (values["threshold"], -56.0f);
    EXPECT_EQ (values["quality"], 1.0f);
    EXPECT_EQ (values.count ("enabled"), 0u);

    // The host takes them into its ports; the plug-in keeps its values.
    for (const auto& [symbol, value] : values)
        instance.controls[symbol] = value;

    instance.run (256);
    EXPECT_DOUBLE_EQ (valueOf (instance, "reduction"), 16.0);
    EXPECT_EQ (instance.latency, 1024.0f);

    // The host's own port changes arrive in run() on its audio thread and are not written back.
    instance.controls["reduction"] = 30.0f;
    std::thread audio ([&] { instance.run (256); });
    audio.join();
    editor.idle();
    EXPECT_TRUE (written().empty());
    std::thread ask ([&] { EXPECT_DOUBLE_EQ (valueOf (instance, "reduction"), 30.0); });
    ask.join();
}

TEST (Lv2Host, RunAllocatesNothingWhileTheHostMovesTheControlPorts)
{
    // The plug-in's allocations are seen: making an instance allocates.
    const auto before = alloccount::allocations.load();
    std::optional<Instance> made;
    {
        const alloccount::Counting counting;
        made.emplace (world());
    }
    ASSERT_GT (alloccount::allocations.load() - before, 0);
    auto& instance = *made;

    int worst = 0;

    for (int b = 0; b < 400; ++b)
    {
        feed (instance, b * 256, 256);
        instance.controls["reduction"] = (float) (b % 41);
        instance.controls["threshold"] = -80.0f + (float) (b % 61);
        instance.controls["humCut"] = (float) ((b / 7) % 2);
        instance.controls["quality"] = (float) ((b / 50) % 2);

        if (b % 25 == 0)
            instance.sendPatchGet();

        instance.run (256);

        // Counted once every change has happened once: JUCE's listener lists grow their stack of
        // iterators at the first nested notification (the first switch to STUDIO).
        if (b >= 100)
            worst = std::max (worst, instance.allocationsInRun);
    }

    EXPECT_EQ (worst, 0);
}
