/*
 * Finds a plug-in in a bundle through lilv, runs audio blocks and atom events through it, and
 * opens its UI. A World comes first; its URID table serves both Instance and Editor, so a URI has
 * the same number on all sides. For one block, the send methods append events to an open input
 * sequence, then run closes it, calls the plug-in and decodes the answer into received. Connected
 * ports point straight at the Instance's members and buffers, which must therefore stay in place.
 * The World must outlive its Instances, and an Instance must outlive an Editor opened on it.
 */
#include "Lv2Host.h"

#include "tests/support/AllocationCounter.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/instance-access/instance-access.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lv2host
{
// Numbers URIs from 1 in the order they are first seen, since LV2 reserves 0 for "no URID".
// Mapping A, B and A again gives 1, 2 and 1.
LV2_URID UridMap::map (const char* uri)
{
    // emplace leaves an existing entry alone, so a known URI keeps its number and the proposed one
    // is dropped.
    const auto [it, inserted] = ids.emplace (uri, (LV2_URID) uris.size() + 1);

    if (inserted)
        uris.emplace_back (uri);

    return it->second;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    // URID n lies at index n - 1. Zero and numbers not yet given out yield nullptr, which is LV2's
    // answer for an unknown URID.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

LV2_URID UridMap::mapCallback (LV2_URID_Map_Handle handle, const char* uri)
{
    // The handle is the UridMap itself, stored in mapFeature when the object was built. A copied
    // UridMap would still point at the original.
    return static_cast<UridMap*> (handle)->map (uri);
}

const char* UridMap::unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<UridMap*> (handle)->unmap (urid);
}

//==============================================================================
namespace
{
// Owns a LilvNode and frees it at the end of the scope. It may hold null, as when a lookup finds
// nothing. Nodes that lilv keeps ownership of must not be put in one, or they would be freed
// twice.
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};
}

World::World (const std::string& bundlePath)
{
    world = lilv_world_new();
    // A bundle URI names a directory and has to end in a slash, both for loading and for the
    // comparison below. The path must not be empty, since its last character is read.
    const auto dir = bundlePath.back() == '/' ? bundlePath : bundlePath + "/";
    const Node bundle (lilv_new_file_uri (world, nullptr, dir.c_str()));
    lilv_world_load_bundle (world, bundle.node);

    const auto* plugins = lilv_world_get_all_plugins (world);

    LILV_FOREACH (plugins, i, plugins)
    {
        const auto* candidate = lilv_plugins_get (plugins, i);

        // Compares bundle URIs, so the caller need not know the plug-in's own URI. If the bundle
        // holds several plug-ins, the last match is kept.
        if (lilv_node_equals (lilv_plugin_get_bundle_uri (candidate), bundle.node))
            plug = candidate;
    }

    if (plug == nullptr)
        throw std::runtime_error ("no plug-in in " + bundlePath);

    // Reads the data files linked to the plug-in into the world, so that the direct world queries,
    // such as those in properties(), can see them.
    lilv_world_load_resource (world, lilv_plugin_get_uri (plug));
}

World::~World()
{
    // Also frees the plug-in list, so plug is not released separately and no pointer from plugin()
    // may be used afterwards.
    lilv_world_free (world);
}

std::vector<std::string> World::properties (const char* predicate) const
{
    const Node listed (lilv_new_uri (world, predicate));
    std::vector<std::string> result;
    // Asks for all objects of the triple (plug-in, predicate, ?). The collection belongs to the
    // caller, and the URIs are copied out before it is freed.
    auto* nodes = lilv_world_find_nodes (world, lilv_plugin_get_uri (plug), listed.node, nullptr);

    LILV_FOREACH (nodes, i, nodes)
    result.emplace_back (lilv_node_as_uri (lilv_nodes_get (nodes, i)));

    lilv_nodes_free (nodes);
    return result;
}

std::vector<ControlPort> World::controlInputs() const
{
    const Node control (lilv_new_uri (world, LV2_CORE__ControlPort));
    const Node inputPort (lilv_new_uri (world, LV2_CORE__InputPort));
    const Node toggled (lilv_new_uri (world, LV2_CORE__toggled));
    const Node integer (lilv_new_uri (world, LV2_CORE__integer));
    const Node enumeration (lilv_new_uri (world, LV2_CORE__enumeration));
    const Node designation (lilv_new_uri (world, LV2_CORE__designation));
    const Node unit (lilv_new_uri (world, LV2_UNITS__unit));
    std::vector<ControlPort> result;

    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plug); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plug, i);

        // Skips audio and atom ports as well as control outputs such as a latency port, because a
        // port must be of both classes to pass.
        if (! lilv_port_is_a (plug, port, control.node) || ! lilv_port_is_a (plug, port, inputPort.node))
            continue;

        ControlPort c;
        c.index = i;
        // The symbol node belongs to the port and is not freed here, unlike the name below, which
        // lilv returns as a new node.
        c.symbol = lilv_node_as_string (lilv_port_get_symbol (plug, port));
        const Node name (lilv_port_get_name (plug, port));
        c.name = lilv_node_as_string (name.node);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (plug, port, &def, &min, &max);
        // lilv hands over the three range nodes and leaves those the TTL lacks null. The wrappers
        // free them after the values have been read.
        const Node d (def), lo (min), hi (max);
        // NAN marks a value the TTL does not give, so a missing limit cannot be mistaken for a
        // real 0.
        c.defaultValue = def != nullptr ? lilv_node_as_float (def) : NAN;
        c.minimum = min != nullptr ? lilv_node_as_float (min) : NAN;
        c.maximum = max != nullptr ? lilv_node_as_float (max) : NAN;
        c.toggled = lilv_port_has_property (plug, port, toggled.node);
        c.integer = lilv_port_has_property (plug, port, integer.node);
        c.enumeration = lilv_port_has_property (plug, port, enumeration.node);
        const Node designated (lilv_port_get (plug, port, designation.node));
        c.designated = designated.node != nullptr;
        const Node unitOfPort (lilv_port_get (plug, port, unit.node));
        // A unit may also be described inline as a blank node, which has no URI; the string then
        // stays empty.
        c.unit = unitOfPort.node != nullptr && lilv_node_is_uri (unitOfPort.node) ? lilv_node_as_uri (unitOfPort.node) : "";

        if (auto* points = lilv_port_get_scale_points (plug, port))
        {
            LILV_FOREACH (scale_points, p, points)
            c.scalePoints.push_back (lilv_node_as_float (lilv_scale_point_get_value (lilv_scale_points_get (points, p))));

            lilv_scale_points_free (points);
            // lilv promises no useful order for scale points, so sorting gives callers the
            // ascending order the struct describes.
            std::sort (c.scalePoints.begin(), c.scalePoints.end());
        }

        result.push_back (c);
    }

    return result;
}

double World::defaultOf (const std::string& property) const
{
    const Node subject (lilv_new_uri (world, property.c_str()));
    const Node predicate (lilv_new_uri (world, LV2_CORE__default));
    const Node value (lilv_world_get (world, subject.node, predicate.node, nullptr));

    if (value.node == nullptr)
        throw std::runtime_error ("no lv2:default for " + property);

    // Turtle writes 3 as an integer and 3.0 as a decimal, which lilv keeps as different node
    // types, so integers are read with their own accessor.
    return lilv_node_is_int (value.node) ? (double) lilv_node_as_int (value.node) : (double) lilv_node_as_float (value.node);
}

std::string World::unitOf (const std::string& property) const
{
    const Node subject (lilv_new_uri (world, property.c_str()));
    const Node predicate (lilv_new_uri (world, LV2_UNITS__unit));
    const Node value (lilv_world_get (world, subject.node, predicate.node, nullptr));
    return value.node != nullptr && lilv_node_is_uri (value.node) ? lilv_node_as_uri (value.node) : "";
}

std::string World::presetUri (const std::string& label) const
{
    const Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    const Node labelPredicate (lilv_new_uri (world, LILV_NS_RDFS "label"));
    // The related nodes are the resources of class pset:Preset that say they apply to this
    // plug-in.
    auto* presets = lilv_plugin_get_related (plug, presetClass.node);
    std::string found;

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // A preset's label may stand in its own file rather than in the manifest, so that file is
        // loaded before the label is looked up.
        lilv_world_load_resource (world, preset);
        const Node name (lilv_world_get (world, preset, labelPredicate.node, nullptr));

        // The match is exact and case-sensitive. The loop runs on after a hit, so of two presets
        // with the same label the later one is returned.
        if (name.node != nullptr && label == lilv_node_as_string (name.node))
            found = lilv_node_as_uri (preset);
    }

    lilv_nodes_free (presets);
    return found;
}

//==============================================================================
namespace
{
// Looks a port up by symbol, which LV2 keeps stable for hosts, so the order of ports in the TTL
// can change without touching this code.
uint32_t portIndex (World& world, const char* symbol)
{
    const Node sym (lilv_new_string (world.get(), symbol));
    const auto* port = lilv_plugin_get_port_by_symbol (world.plugin(), sym.node);

    if (port == nullptr)
        throw std::runtime_error (std::string ("no port ") + symbol);

    return lilv_port_get_index (world.plugin(), port);
}
}

Instance::Instance (World& w, bool connectAtoms)
    : world (w), atomsConnected (connectAtoms)
{
    auto& urids = world.urids;
    // Atoms must be aligned to 64 bits, hence vectors of uint64_t: 65536 bytes become 8192
    // elements.
    inBuffer.assign ((size_t) sequenceSize / sizeof (uint64_t), 0);
    outBuffer.assign ((size_t) sequenceSize / sizeof (uint64_t), 0);
    lv2_atom_forge_init (&forge, &urids.mapFeature);

    const auto intType = urids.map (LV2_ATOM__Int);
    // The options hold pointers to the two int32_t members, not copies. The entry with key 0 and a
    // null value ends the array.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    mapF = { LV2_URID__map, &urids.mapFeature };
    unmapF = { LV2_URID__unmap, &urids.unmapFeature };
    optionsF = { LV2_OPTIONS__options, options.data() };
    boundedF = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The feature list ends with a null pointer. It is a member because saveState and restoreState
    // hand the same list to the plug-in again.
    features = { &mapF, &unmapF, &optionsF, &boundedF, nullptr };

    instance = lilv_plugin_instantiate (world.plugin(), sampleRate, features.data());

    // No exception here: the object stays usable for asking valid(), which then returns false.
    if (instance == nullptr)
        return;

    const char* inputs[] = { "audio_in_1", "audio_in_2" };
    const char* outputs[] = { "audio_out_1", "audio_out_2" };

    for (int c = 0; c < 2; ++c)
    {
        input[c].assign (maxBlock, 0.0f);
        output[c].assign (maxBlock, 0.0f);
        lilv_instance_connect_port (instance, portIndex (world, inputs[c]), input[c].data());
        lilv_instance_connect_port (instance, portIndex (world, outputs[c]), output[c].data());
    }

    // Without atoms the latency, enabled, freeWheeling and parameter ports stay unconnected too,
    // and controls stays empty.
    if (atomsConnected)
    {
        lilv_instance_connect_port (instance, portIndex (world, "in"), inBuffer.data());
        lilv_instance_connect_port (instance, portIndex (world, "out"), outBuffer.data());
        lilv_instance_connect_port (instance, portIndex (world, "latency"), &latency);
        lilv_instance_connect_port (instance, portIndex (world, "enabled"), &enabled);
        lilv_instance_connect_port (instance, portIndex (world, "freeWheeling"), &freeWheeling);

        for (const auto& port : world.controlInputs())
        {
            // A port with a designation has a meaning fixed by LV2, such as enabled or
            // freeWheeling, which are connected above to members of their own.
            if (port.designated)
                continue;

            // References into a std::map survive later insertions, so the port can point at the
            // value for good. Tests change a parameter by writing to the entry; erasing it would
            // leave the port dangling.
            auto& value = controls[port.symbol];
            value = port.defaultValue;
            lilv_instance_connect_port (instance, port.index, &value);
        }
    }

    // Comes after the connections and before the first run, the order LV2 expects; the destructor
    // undoes it with deactivate before free.
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Instance::beginInput()
{
    // Several sends before one run must land in the same sequence, so the buffer is reset just
    // once per block. run clears the flag.
    if (inputOpen)
        return;

    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inBuffer.data()), inBuffer.size() * sizeof (uint64_t));
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    inputOpen = true;
}

void Instance::sendPatchGet (const char* propertyUri)
{
    auto& urids = world.urids;
    beginInput();
    // Every event is stamped with frame 0, the start of the block, which also keeps the time order
    // a sequence requires.
    lv2_atom_forge_frame_time (&forge, 0);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Get));

    // A patch:Get without a property asks for all of them, so the key is left out for nullptr.
    if (propertyUri != nullptr)
    {
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map (propertyUri));
    }

    // Until it is popped, whatever is written next counts towards this object's size and would
    // make the following event part of it.
    lv2_atom_forge_pop (&forge, &frame);
}

void Instance::sendPatchSetFloat (const char* propertyUri, float value)
{
    auto& urids = world.urids;
    beginInput();
    lv2_atom_forge_frame_time (&forge, 0);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, urids.map (propertyUri));
    lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
    lv2_atom_forge_float (&forge, value);
    lv2_atom_forge_pop (&forge, &frame);
}

void Instance::run (int n)
{
    // The audio buffers hold maxBlock samples, which is also the limit announced to the plug-in in
    // the options.
    if (n > maxBlock)
        throw std::runtime_error ("block too long");

    // With nothing sent, this still builds an empty sequence. Otherwise the plug-in would read the
    // previous block's events again.
    beginInput();
    lv2_atom_forge_pop (&forge, &sequenceFrame);
    inputOpen = false;

    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outBuffer.data());
    // By LV2 convention an output port's atom arrives as a Chunk whose size is the room after the
    // header, here 65536 - 8 = 65528 bytes. The plug-in overwrites the header, so this must be set
    // again before each run.
    out->atom.type = world.urids.map (LV2_ATOM__Chunk);
    out->atom.size = (uint32_t) (outBuffer.size() * sizeof (uint64_t) - sizeof (LV2_Atom));

    const auto before = alloccount::allocations.load();
    {
        // The inner scope holds the plug-in's call alone, and the difference is taken before
        // readOutput, whose strings and vectors allocate as well.
        const alloccount::Counting counting;
        lilv_instance_run (instance, (uint32_t) n);
    }
    allocationsInRun = alloccount::allocations.load() - before;
    readOutput();
}

void Instance::readOutput()
{
    // Cleared before any early return, so a block without answers does not show the events of the
    // one before.
    received.clear();

    if (! atomsConnected)
        return;

    auto& urids = world.urids;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (outBuffer.data());

    // The type is still Chunk if the plug-in wrote no sequence, and the bytes behind the header
    // are then not events.
    if (sequence->atom.type != urids.map (LV2_ATOM__Sequence))
        return;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != urids.map (LV2_ATOM__Object))
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != urids.map (LV2_PATCH__Set))
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The key and pointer pairs end with 0. A key the object lacks leaves its pointer null,
        // which is tested before either is read.
        lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property,
                             urids.map (LV2_PATCH__value), &value, 0);

        if (property == nullptr || value == nullptr || property->type != urids.map (LV2_ATOM__URID))
            continue;

        PatchSet set;
        set.property = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        set.type = urids.unmap (value->type);

        // The four number types are widened to double, with a true Bool as 1.0. For another type
        // the value stays 0.0, and type tells it apart from a real zero.
        if (value->type == urids.map (LV2_ATOM__Float))
            set.value = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        else if (value->type == urids.map (LV2_ATOM__Int))
            set.value = reinterpret_cast<const LV2_Atom_Int*> (value)->body;
        else if (value->type == urids.map (LV2_ATOM__Bool))
            set.value = reinterpret_cast<const LV2_Atom_Bool*> (value)->body != 0 ? 1.0 : 0.0;
        else if (value->type == urids.map (LV2_ATOM__Double))
            set.value = reinterpret_cast<const LV2_Atom_Double*> (value)->body;

        received.push_back (set);
    }
}

// The returned state belongs to the caller, who releases it with lilv_state_free.
LilvState* Instance::saveState()
{
    // lilv calls this for the plug-in's control ports by symbol. It has no captures, so it
    // converts to a C function pointer and gets the Instance through self.
    const auto getValue = [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void* {
        auto& host = *static_cast<Instance*> (self);
        const auto it = host.controls.find (symbol);

        // Null tells lilv there is no value for this port, which is the case for the designated
        // ports kept outside controls.
        if (it == host.controls.end())
            return nullptr;

        *size = sizeof (float);
        *type = host.world.urids.map (LV2_ATOM__Float);
        return &it->second;
    };

    return lilv_state_new_from_instance (world.plugin(), instance, &world.urids.mapFeature,
                                         nullptr, nullptr, nullptr, nullptr, getValue, this,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

void Instance::restoreState (const LilvState* state, bool setControls)
{
    const LilvSetPortValueFunc setValue = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
        auto& host = *static_cast<Instance*> (self);
        const auto it = host.controls.find (symbol);

        // Like Ardour, only float values are taken.
        if (it == host.controls.end() || size != sizeof (float) || type != host.world.urids.map (LV2_ATOM__Float))
        {
            // The list is added to and not cleared here, so it gathers the refusals of several
            // restores.
            host.refusedPortValues.push_back (symbol);
            return;
        }

        // The value reaches the plug-in at the next run, since the port is connected to this very
        // float.
        std::memcpy (&it->second, value, sizeof (float));
    };

    // A null setter makes lilv skip the port values and restore just what the plug-in stored
    // through its state interface.
    lilv_state_restore (state, instance, setControls ? setValue : nullptr, this, 0, features.data());
}

//==============================================================================
namespace
{
// At namespace scope because an X error handler receives no user pointer and belongs to the whole
// process rather than to one Editor.
int xErrors = 0;
}

Editor::Editor (World& world, Instance& instance)
{
    // Null means the display named by the DISPLAY variable. The noDisplay reason lets a test tell
    // a missing display from a UI that failed.
    auto* x = XOpenDisplay (nullptr);

    if (x == nullptr)
    {
        reason = noDisplay;
        return;
    }

    display = x;

    // X errors are counted, not fatal, as in GTK hosts: JUCE on a server without a window
    // manager (Xvfb) names atoms that only a window manager creates.
    XSetErrorHandler ([] (Display*, XErrorEvent*) -> int { ++xErrors; return 0; });
    window = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (x, window);
    // Waits until the server has handled the requests, so the window exists before its id goes to
    // a UI that may use a connection of its own.
    XSync (x, False);

    auto* uis = lilv_plugin_get_uis (world.plugin());
    const LilvUI* first = nullptr;

    LILV_FOREACH (uis, i, uis)
    first = lilv_uis_get (uis, i);

    if (first == nullptr)
    {
        reason = "the plug-in has no UI";
        lilv_uis_free (uis);
        return;
    }

    // The URI and the path are copied into strings because their nodes belong to the UI
    // collection, which is freed a few lines below.
    const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (first));
    char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (first)), nullptr);
    const std::string binary = path != nullptr ? path : "";
    lilv_free (path);
    lilv_uis_free (uis);

    library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;

    // The library lists its descriptors by index until it returns null. If the library or its
    // entry function was not found, the loop does not start and the missing descriptor is reported
    // below.
    for (uint32_t i = 0; entry != nullptr; ++i)
    {
        const auto* d = entry (i);

        if (d == nullptr)
            break;

        if (uiUri == d->URI)
            descriptor = d;
    }

    if (descriptor == nullptr)
    {
        reason = "no UI descriptor " + uiUri + " in " + binary;
        return;
    }

    idleInterface = descriptor->extension_data (LV2_UI__idleInterface);
    mapF = { LV2_URID__map, &world.urids.mapFeature };
    parentF = { LV2_UI__parent, reinterpret_cast<void*> (window) };
    // Instance access gives the UI the plug-in's raw handle, so the Instance must be valid here
    // and live longer than the UI.
    instanceF = { LV2_INSTANCE_ACCESS_URI, instance.handle() };
    idleF = { LV2_UI__idleInterface, nullptr };
    features = { &mapF, &parentF, &instanceF, &idleF, nullptr };

    // Duplicated because Node frees what it holds, while the original bundle URI belongs to the
    // plug-in.
    const Node bundle (lilv_node_duplicate (lilv_plugin_get_bundle_uri (world.plugin())));
    char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (bundle.node), nullptr);
    // The UI gets this as its controller and may write during the call. The Editor must therefore
    // not move, and writes is already constructed by now.
    ui = descriptor->instantiate (descriptor, lilv_node_as_uri (lilv_plugin_get_uri (world.plugin())), bundlePath,
                                  &Editor::writeFunction, this, &widget, features.data());
    lilv_free (bundlePath);

    if (ui == nullptr)
        reason = "the UI did not instantiate";
}

Editor::~Editor()
{
    // The UI goes first, while the parent window it was embedded in and the display connection
    // still exist.
    if (ui != nullptr)
        descriptor->cleanup (ui);

    // The library stays loaded: the plug-in instance uses it too, and JUCE's statics live in it.
    if (display != nullptr)
    {
        auto* x = static_cast<Display*> (display);
        XDestroyWindow (x, window);
        XCloseDisplay (x);
    }
}

void Editor::idle()
{
    if (ui != nullptr && idleInterface != nullptr)
        static_cast<const LV2UI_Idle_Interface*> (idleInterface)->idle (ui);
}

void Editor::writeFunction (void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    auto& self = *static_cast<Editor*> (controller);
    Write w;
    w.port = port;
    w.protocol = protocol;

    // Protocol 0 is a plain float for a control port. Other protocols, such as atom transfers, are
    // recorded with port and protocol but keep the value 0.
    if (protocol == 0 && size == sizeof (float))
        std::memcpy (&w.value, buffer, sizeof (float));

    self.writes.push_back (w);
}
}
