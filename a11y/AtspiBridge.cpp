#include "a11y/AtspiBridge.h"

#include "a11y/AccessibleTree.h"
#include "a11y/GlibPump.h"

#include <atk/atk.h>
#include <gio/gio.h>

#include <dlfcn.h>
#include <map>
#include <unistd.h>

namespace a11y
{
namespace
{
AccessibleTree* currentTree = nullptr;

// ---- AtkUtil: the root and the global event listeners the ATK bridge asks for ---------------
// ATK leaves these to the toolkit. The bridge registers its listeners as
// "toolkit:AtkType:signal"; they become emission hooks on that signal, as GTK's own are.

struct Hook
{
    guint signal;
    gulong hook;
};

std::map<guint, Hook>& hooks()
{
    static std::map<guint, Hook> table;
    return table;
}

guint nextListenerId = 1;

guint addGlobalEventListener (GSignalEmissionHook listener, const gchar* eventType)
{
    gchar** parts = g_strsplit (eventType, ":", 3);
    guint id = 0;

    if (parts[0] != nullptr && parts[1] != nullptr && parts[2] != nullptr && g_strcmp0 (parts[0], "window") != 0)
    {
        if (auto type = g_type_from_name (parts[1]); type != 0)
        {
            if (auto signal = g_signal_lookup (parts[2], type); signal != 0)
            {
                auto hook = g_signal_add_emission_hook (signal, 0, listener, g_strdup (eventType), g_free);
                id = nextListenerId++;
                hooks()[id] = { signal, hook };
            }
        }
    }

    g_strfreev (parts);
    return id;
}

void removeGlobalEventListener (guint id)
{
    if (auto found = hooks().find (id); found != hooks().end())
    {
        g_signal_remove_emission_hook (found->second.signal, found->second.hook);
        hooks().erase (found);
    }
}

AtkObject* getRoot()
{
    return currentTree != nullptr ? currentTree->application() : nullptr;
}

const gchar* getToolkitName()
{
    return "JUCE";
}

const gchar* getToolkitVersion()
{
    return JUCE_STRINGIFY (JUCE_MAJOR_VERSION) "." JUCE_STRINGIFY (JUCE_MINOR_VERSION) "." JUCE_STRINGIFY (JUCE_BUILDNUMBER);
}

void installUtil()
{
    // The signals the bridge hooks must exist before it looks them up.
    g_type_class_unref (g_type_class_ref (ATK_TYPE_OBJECT));

    for (auto type : { ATK_TYPE_COMPONENT, ATK_TYPE_VALUE, ATK_TYPE_ACTION, ATK_TYPE_TEXT, ATK_TYPE_WINDOW })
        g_type_default_interface_unref (g_type_default_interface_ref (type));

    auto* util = ATK_UTIL_CLASS (g_type_class_ref (ATK_TYPE_UTIL));
    util->add_global_event_listener = addGlobalEventListener;
    util->remove_global_event_listener = removeGlobalEventListener;
    util->get_root = getRoot;
    util->get_toolkit_name = getToolkitName;
    util->get_toolkit_version = getToolkitVersion;
}

bool sessionBusReachable()
{
    // Without an address GLib would start a bus of its own (X11 autolaunch): none is wanted.
    if (auto* address = g_getenv ("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return true;

    if (auto* runtime = g_getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
        return access ((std::string (runtime) + "/bus").c_str(), F_OK) == 0;

    return false;
}

// The ATK bridge is opened only when a screen reader listens: it brings the AT-SPI client
// library, D-Bus and libX11 with it, which a program that cannot open a window must not need
// before it can say so, and which nobody else needs loaded.
struct AtkBridgeLibrary
{
    void* handle = nullptr;
    int (*init) (int*, char***) = nullptr;
    void (*cleanup)() = nullptr;

    bool open()
    {
        if (handle != nullptr)
            return true;

        handle = dlopen ("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return false;

        init = reinterpret_cast<int (*) (int*, char***)> (dlsym (handle, "atk_bridge_adaptor_init"));
        cleanup = reinterpret_cast<void (*)()> (dlsym (handle, "atk_bridge_adaptor_cleanup"));

        if (init == nullptr || cleanup == nullptr)
        {
            dlclose (handle);
            handle = nullptr;
            return false;
        }

        return true;
    }
};

// Never closed: the bridge leaves GLib types and hooks behind it that point into it.
AtkBridgeLibrary bridgeLibrary;

constexpr const char* busName = "org.a11y.Bus";
constexpr const char* busPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
}

/** The session bus connection and the signals that tell when assistive technology comes on. */
struct AtspiBridge::Listener
{
    GDBusConnection* connection = nullptr;
    guint propertiesSubscription = 0, ownerSubscription = 0;
    GCancellable* cancellable = g_cancellable_new();

    ~Listener()
    {
        g_cancellable_cancel (cancellable);
        g_object_unref (cancellable);

        if (connection != nullptr)
        {
            if (propertiesSubscription != 0)
                g_dbus_connection_signal_unsubscribe (connection, propertiesSubscription);

            if (ownerSubscription != 0)
                g_dbus_connection_signal_unsubscribe (connection, ownerSubscription);

            g_object_unref (connection);
        }
    }
};

AtspiBridge::AtspiBridge (juce::String applicationName)
    : name (std::move (applicationName))
{
    if (g_getenv ("NO_AT_BRIDGE") != nullptr && g_strcmp0 (g_getenv ("NO_AT_BRIDGE"), "0") != 0)
        return;

    if (! sessionBusReachable())
        return;

    GError* error = nullptr;
    auto* connection = g_bus_get_sync (G_BUS_TYPE_SESSION, nullptr, &error);

    if (connection == nullptr)
    {
        g_clear_error (&error);
        return;
    }

    pump = std::make_unique<GlibPump>();
    listener = std::make_unique<Listener>();
    listener->connection = connection;

    auto changed = [] (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
        static_cast<AtspiBridge*> (self)->askWhetherEnabled();
    };

    listener->propertiesSubscription = g_dbus_connection_signal_subscribe (
        connection, busName, "org.freedesktop.DBus.Properties", "PropertiesChanged", busPath, statusInterface,
        G_DBUS_SIGNAL_FLAGS_NONE, changed, this, nullptr);
    listener->ownerSubscription = g_dbus_connection_signal_subscribe (
        connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", busName,
        G_DBUS_SIGNAL_FLAGS_NONE, changed, this, nullptr);

    askWhetherEnabled();
    pump->pump();
}

AtspiBridge::~AtspiBridge()
{
    stopTimer();
    listener = nullptr;

    if (tree != nullptr)
    {
        bridgeLibrary.cleanup();
        currentTree = nullptr;
        tree = nullptr;
    }

    pump = nullptr;
}

void AtspiBridge::askWhetherEnabled()
{
    if (tree != nullptr || listener == nullptr)
        return;

    // Both properties in one call; the bus launcher is not started for the question.
    auto answered = [] (GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        auto* reply = g_dbus_connection_call_finish (G_DBUS_CONNECTION (source), result, &error);

        if (reply == nullptr)
        {
            auto cancelled = g_error_matches (error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_clear_error (&error);

            if (! cancelled)
                static_cast<AtspiBridge*> (self)->enabledAnswer (false);

            return;
        }

        GVariant* properties = nullptr;
        g_variant_get (reply, "(@a{sv})", &properties);
        gboolean enabled = FALSE, screenReader = FALSE;
        g_variant_lookup (properties, "IsEnabled", "b", &enabled);
        g_variant_lookup (properties, "ScreenReaderEnabled", "b", &screenReader);
        g_variant_unref (properties);
        g_variant_unref (reply);
        static_cast<AtspiBridge*> (self)->enabledAnswer (enabled || screenReader);
    };

    g_dbus_connection_call (listener->connection, busName, busPath, "org.freedesktop.DBus.Properties", "GetAll",
                            g_variant_new ("(s)", statusInterface), G_VARIANT_TYPE ("(a{sv})"),
                            G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, listener->cancellable, answered, this);
}

void AtspiBridge::enabledAnswer (bool enabled)
{
    if (enabled && tree == nullptr)
        start();
}

void AtspiBridge::start()
{
    if (currentTree != nullptr || ! bridgeLibrary.open())
        return;

    installUtil();
    tree = std::make_unique<AccessibleTree> (name);
    currentTree = tree.get();

    if (bridgeLibrary.init (nullptr, nullptr) != 0)
    {
        currentTree = nullptr;
        tree = nullptr;
        return;
    }

    // JUCE sends no accessibility events on Linux: what changed is looked for ten times a second.
    startTimer (100);
    pump->pump();
}

void AtspiBridge::timerCallback()
{
    if (tree != nullptr)
        tree->update();

    pump->pump();
}
}
