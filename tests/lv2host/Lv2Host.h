#pragma once

// A small LV2 host on lilv, with only the features a minimal host offers (URID map and unmap,
// options with the block length, bounded block length), and no JUCE: it loads the bundle the way
// a third-party host does.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2host
{
/** Interns URIs for the URID features. */
class UridMap
{
public:
    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature { this, &UridMap::mapCallback };
    LV2_URID_Unmap unmapFeature { this, &UridMap::unmapCallback };

private:
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid);

    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

/** A patch:Set the plug-in sent: the property's URI and its value as a number, with its type. */
struct PatchSet
{
    std::string property;
    double value = 0.0;
    std::string type;
};

/** A control input port of the plug-in as its TTL describes it. */
struct ControlPort
{
    std::string symbol, name;
    uint32_t index = 0;
    float defaultValue = 0.0f, minimum = 0.0f, maximum = 0.0f;
    bool toggled = false, integer = false, enumeration = false, designated = false;
    std::string unit;               // the units:unit URI, or empty
    std::vector<float> scalePoints; // ascending
};

/** The world, the plug-in and the URIDs, shared by every instance of a test. */
class World
{
public:
    explicit World (const std::string& bundlePath);
    ~World();

    const LilvPlugin* plugin() const { return plug; }
    LilvWorld* get() const { return world; }
    UridMap urids;

    /** The URIs of the plug-in's patch properties listed with predicate (patch:writable or
        patch:readable). */
    std::vector<std::string> properties (const char* predicate) const;
    /** Every control input port, in index order. */
    std::vector<ControlPort> controlInputs() const;
    /** A property's lv2:default from the TTL. */
    double defaultOf (const std::string& property) const;
    /** A property's units:unit URI from the TTL, or an empty string. */
    std::string unitOf (const std::string& property) const;
    /** The URI of the factory preset labelled label, or an empty string. */
    std::string presetUri (const std::string& label) const;

private:
    LilvWorld* world = nullptr;
    const LilvPlugin* plug = nullptr;
};

/** One instance with its ports: audio, the two atom sequences, latency and enabled. */
class Instance
{
public:
    static constexpr int maxBlock = 1024;
    static constexpr double sampleRate = 48000.0;

    /** connectAtoms false leaves both atom ports unconnected, as some hosts do. */
    Instance (World& world, bool connectAtoms = true);
    ~Instance();

    bool valid() const { return instance != nullptr; }
    LV2_Handle handle() const { return lilv_instance_get_handle (instance); }

    // Events for the next run.
    void sendPatchGet (const char* propertyUri = nullptr);
    void sendPatchSetFloat (const char* propertyUri, float value);

    /** Runs one block of n samples: input[c] is fed to channel c, the output lands in output. */
    void run (int n);

    std::vector<float> input[2], output[2];
    float latency = -1.0f;
    float enabled = 1.0f;
    float freeWheeling = 0.0f;
    /** The values on the control ports of the parameters, by symbol; they start at the TTL's
        defaults, as a host sets them, and are connected along with the atom ports. */
    std::map<std::string, float> controls;

    /** The heap allocations made inside the plug-in's run() in the last run. */
    int allocationsInRun = 0;

    /** The patch:Set events of the last run. */
    std::vector<PatchSet> received;

    /** Saves the state through the plug-in's state interface, with the control ports' values,
        and restores one into it. setControls puts the state's port values into controls, as a
        host does; without it only the plug-in's own state is restored. */
    LilvState* saveState();
    void restoreState (const LilvState* state, bool setControls = false);
    /** Port values of a restored state that were not a float for a known port. */
    std::vector<std::string> refusedPortValues;

private:
    void beginInput();
    void readOutput();

    World& world;
    LilvInstance* instance = nullptr;
    bool atomsConnected = true;

    std::vector<uint64_t> inBuffer, outBuffer;
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequenceFrame {};
    bool inputOpen = false;

    int32_t maxBlockLength = maxBlock, sequenceSize = 65536;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapF {}, unmapF {}, optionsF {}, boundedF {};
    std::vector<const LV2_Feature*> features;
};

/** The plug-in's own editor (its LV2 UI) in an X11 window of ours, with instance access, the
    way a host embeds it; what it writes to the ports is recorded. Needs a display. */
class Editor
{
public:
    static constexpr const char* noDisplay = "no X display";

    Editor (World& world, Instance& instance);
    ~Editor();

    /** False without a display or when the UI did not open; reason says why. */
    bool valid() const { return ui != nullptr; }
    std::string reason;

    /** Lets the UI handle its pending messages (the host's idle call). */
    void idle();

    struct Write
    {
        uint32_t port = 0;
        uint32_t protocol = 0;
        float value = 0.0f;
    };
    std::vector<Write> writes;

private:
    static void writeFunction (void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);

    void* display = nullptr;
    unsigned long window = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const void* idleInterface = nullptr;
    LV2UI_Widget widget = nullptr;
    LV2_Feature mapF {}, parentF {}, instanceF {}, idleF {};
    std::vector<const LV2_Feature*> features;
};
}
