/*
 * Answers ATK's C calls with what JUCE's accessibility handlers say at that moment. makeNode picks
 * a GObject type from the interface bits, creates the object and attaches a NodeData that leads to
 * the tree and the component. A call then goes from the ATK object through dataOf and handlerOf to
 * the current handler, while moves to parents and children go back through the AccessibleTree.
 * When the component or its handler is gone, the calls fall back to neutral answers such as an
 * empty name, a zero value or the defunct state.
 */
#include "a11y/AtkNode.h"

#include "a11y/AccessibleTree.h"

#include <array>

// The ATK object types: GObject classes written out by hand, since ATK is a C library. One
// instance struct for all of them; the four types differ only in the interfaces they add
// (AtkComponent always, AtkValue and AtkAction where the handler has them), because AT-SPI
// clients take an interface's presence as a promise that it works.

namespace a11y
{
namespace
{
struct VelnAtkObject
{
    // Must stay the first member: GObject and ATK treat a pointer to the instance as a pointer to
    // its parent struct.
    AtkObject parent;
    // Owned by the object: makeNode sets it after g_object_new and finalize deletes it. It is null
    // in between, since GObject zero-fills new instances.
    NodeData* data;
};

struct VelnAtkObjectClass
{
    // First for the same reason as in the instance struct; ATK_OBJECT_CLASS relies on it when
    // classInit fills in the functions.
    AtkObjectClass parent;
};

// AtkObject's class, which finalize needs to chain up. One variable serves the four types because
// each derives directly from ATK_TYPE_OBJECT, so each classInit stores the same pointer.
gpointer parentClass = nullptr;

NodeData* dataOf (gpointer object)
{
    // The cast checks nothing, so only objects made by makeNode may come here.
    return reinterpret_cast<VelnAtkObject*> (object)->data;
}

// Gives nullptr for the application as well as for a deleted component, so callers that treat the
// two differently test isApplication first. The handler is fetched anew on each call because JUCE
// can replace a component's handler during its life.
juce::AccessibilityHandler* handlerOf (gpointer object)
{
    auto* data = dataOf (object);

    if (data == nullptr || data->component == nullptr)
        return nullptr;

    return data->component->getAccessibilityHandler();
}

juce::String titleOf (juce::AccessibilityHandler& handler)
{
    auto title = handler.getTitle();

    // A text component without a title is named by its whole content, so typing in it also changes
    // the name that updateNode compares.
    if (title.isEmpty())
        if (auto* text = handler.getTextInterface())
            title = text->getText ({ 0, text->getTotalNumCharacters() });

    return title;
}

// ---- AtkObject ---------------------------------------------------------------------------

const gchar* getName (AtkObject* object)
{
    auto* data = dataOf (object);

    if (data->isApplication)
        data->name = data->tree->applicationName().toStdString();
    else if (auto* handler = handlerOf (object))
        data->name = titleOf (*handler).toStdString();
    else
        data->name.clear();

    // The pointer is borrowed from NodeData and holds until the next getName on the same object,
    // which rewrites the string. A caller that compares names over time has to copy it, as
    // updateNode does.
    return data->name.c_str();
}

const gchar* getDescription (AtkObject* object)
{
    auto* data = dataOf (object);
    data->description.clear();

    if (auto* handler = handlerOf (object))
    {
        auto text = handler->getDescription();

        // The help text stands in when the handler has no description; with neither, and for the
        // application, the result is an empty string and not null.
        if (text.isEmpty())
            text = handler->getHelp();

        data->description = text.toStdString();
    }

    return data->description.c_str();
}

AtkObject* getParent (AtkObject* object)
{
    auto* data = dataOf (object);
    return data->isApplication ? nullptr : data->tree->parentOf (*data);
}

gint getChildCount (AtkObject* object)
{
    auto* data = dataOf (object);
    return (gint) data->tree->childrenOf (*data).size();
}

AtkObject* refChild (AtkObject* object, gint index)
{
    auto* data = dataOf (object);
    auto children = data->tree->childrenOf (*data);

    // The list is built anew for each call, so an index the client learned earlier may be past its
    // end by now.
    if (index < 0 || index >= (gint) children.size())
        return nullptr;

    // The tree keeps its own reference and ATK expects ref_child to hand one to the caller, hence
    // the extra g_object_ref. Without it the client's unref would take the tree's.
    if (auto* child = data->tree->nodeFor (children[(size_t) index]))
        return ATK_OBJECT (g_object_ref (child));

    return nullptr;
}

gint getIndexInParent (AtkObject* object)
{
    auto* data = dataOf (object);

    if (data->isApplication || data->component == nullptr)
        return -1;

    auto* parent = data->tree->parentOf (*data);

    if (parent == nullptr)
        return -1;

    // Uses the same childrenOf list as refChild, so an index given here leads back to this object
    // as long as the children stay the same. A component its parent doesn't list gets -1.
    auto siblings = data->tree->childrenOf (*nodeData (parent));
    auto found = std::find (siblings.begin(), siblings.end(), data->component.getComponent());
    return found == siblings.end() ? -1 : (gint) std::distance (siblings.begin(), found);
}

AtkRole getRole (AtkObject* object)
{
    auto* data = dataOf (object);

    if (data->isApplication)
        return ATK_ROLE_APPLICATION;

    if (auto* handler = handlerOf (object))
        return atkRoleOf (handler->getRole());

    return ATK_ROLE_UNKNOWN;
}

AtkStateSet* refStateSet (AtkObject* object)
{
    auto* set = atk_state_set_new();
    auto* data = dataOf (object);

    // Has to come before the handler test: the application has no handler and would otherwise be
    // reported as defunct.
    if (data->isApplication)
        return set;

    auto* handler = handlerOf (object);

    // A client can hold a reference longer than the component lives, so this state tells it that
    // the object no longer stands for anything.
    if (handler == nullptr)
    {
        atk_state_set_add_state (set, ATK_STATE_DEFUNCT);
        return set;
    }

    auto& component = handler->getComponent();
    auto state = handler->getCurrentState();

    if (component.isEnabled())
    {
        atk_state_set_add_state (set, ATK_STATE_ENABLED);
        atk_state_set_add_state (set, ATK_STATE_SENSITIVE);
    }

    if (component.isVisible())
        atk_state_set_add_state (set, ATK_STATE_VISIBLE);

    if (component.isShowing())
        atk_state_set_add_state (set, ATK_STATE_SHOWING);

    if (component.isOnDesktop())
    {
        atk_state_set_add_state (set, ATK_STATE_RESIZABLE);

        // Passing true counts focus in a child as well, so a window is active while the keyboard
        // focus is anywhere inside it.
        if (component.hasKeyboardFocus (true) || component.isCurrentlyModal())
            atk_state_set_add_state (set, ATK_STATE_ACTIVE);
    }

    // Unlike the window test above, hasFocus (false) leaves children out, so a parent is not
    // marked focused along with the child that has the focus.
    const std::array<std::pair<bool, AtkStateType>, 10> flags { {
        { state.isFocusable(), ATK_STATE_FOCUSABLE },
        { handler->hasFocus (false), ATK_STATE_FOCUSED },
        { state.isCheckable(), ATK_STATE_CHECKABLE },
        { state.isChecked(), ATK_STATE_CHECKED },
        { state.isSelectable(), ATK_STATE_SELECTABLE },
        { state.isSelected(), ATK_STATE_SELECTED },
        { state.isExpandable(), ATK_STATE_EXPANDABLE },
        { state.isExpanded(), ATK_STATE_EXPANDED },
        { state.isCollapsed(), ATK_STATE_COLLAPSED },
        { state.isMultiSelectable(), ATK_STATE_MULTISELECTABLE },
    } };

    for (auto [on, type] : flags)
        if (on)
            atk_state_set_add_state (set, type);

    if (auto* value = handler->getValueInterface(); value != nullptr && value->isReadOnly())
        atk_state_set_add_state (set, ATK_STATE_READ_ONLY);

    if (handler->getRole() == juce::AccessibilityRole::slider)
        atk_state_set_add_state (set, ATK_STATE_HORIZONTAL);

    return set;
}

AtkAttributeSet* getAttributes (AtkObject* object)
{
    auto* data = dataOf (object);

    if (! data->isApplication)
        return nullptr;

    // The list and its strings come from GLib's allocator because the caller frees them with
    // atk_attribute_set_free, which uses g_free.
    auto* attribute = static_cast<AtkAttribute*> (g_malloc (sizeof (AtkAttribute)));
    attribute->name = g_strdup ("toolkit");
    attribute->value = g_strdup ("JUCE");
    return g_slist_append (nullptr, attribute);
}

void finalize (GObject* object)
{
    // The data goes before the chain-up; the parent's finalize still needs the AtkObject part of
    // the instance, which is left untouched here.
    delete dataOf (object);
    G_OBJECT_CLASS (parentClass)->finalize (object);
}

// GObject runs this once for each registered type, when its class is first used, and not for each
// object.
void classInit (gpointer klass, gpointer)
{
    parentClass = g_type_class_peek_parent (klass);
    auto* atkClass = ATK_OBJECT_CLASS (klass);
    atkClass->get_name = getName;
    atkClass->get_description = getDescription;
    atkClass->get_parent = getParent;
    atkClass->get_n_children = getChildCount;
    atkClass->ref_child = refChild;
    atkClass->get_index_in_parent = getIndexInParent;
    atkClass->get_role = getRole;
    atkClass->ref_state_set = refStateSet;
    atkClass->get_attributes = getAttributes;
    G_OBJECT_CLASS (klass)->finalize = finalize;
}

// ---- AtkComponent ------------------------------------------------------------------------

void getExtents (AtkComponent* object, gint* x, gint* y, gint* width, gint* height, AtkCoordType type)
{
    *x = *y = *width = *height = 0;
    auto* handler = handlerOf (object);

    if (handler == nullptr)
        return;

    auto& component = handler->getComponent();
    auto bounds = component.getScreenBounds();
    auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
        scale *= (float) display->scale;

    // Scales position and size alike. With a global factor of 1 and a display scale of 2, bounds
    // at 100, 50 of 200 by 30 become 200, 100 and 400 by 60.
    auto physical = (bounds.toFloat() * scale).toNearestInt();

    if (type == ATK_XY_WINDOW)
        if (auto* top = component.getTopLevelComponent(); top != &component)
            physical -= (top->getScreenPosition().toFloat() * scale).toInt();

    *x = physical.getX();
    *y = physical.getY();
    *width = physical.getWidth();
    *height = physical.getHeight();
}

gboolean grabFocus (AtkComponent* object)
{
    auto* handler = handlerOf (object);

    if (handler == nullptr || ! handler->getCurrentState().isFocusable())
        return FALSE;

    handler->grabFocus();
    return TRUE;
}

AtkLayer getLayer (AtkComponent* object)
{
    auto* handler = handlerOf (object);
    return handler != nullptr && handler->getComponent().isOnDesktop() ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void componentInit (gpointer iface, gpointer)
{
    auto* component = static_cast<AtkComponentIface*> (iface);
    // ATK's default position, size and hit-test functions are built on get_extents, so this one
    // function serves them too.
    component->get_extents = getExtents;
    component->grab_focus = grabFocus;
    component->get_layer = getLayer;
}

// ---- AtkValue ----------------------------------------------------------------------------

juce::AccessibilityValueInterface* valueOf (gpointer object)
{
    auto* handler = handlerOf (object);
    return handler != nullptr ? handler->getValueInterface() : nullptr;
}

// `value` is always written and must not be null; `text` is optional, and currentValueOf leaves it
// out. The text is a new copy that the caller frees, as updateNode does.
void getValueAndText (AtkValue* object, gdouble* value, gchar** text)
{
    auto* interface = valueOf (object);
    *value = interface != nullptr ? interface->getCurrentValue() : 0.0;

    // The JUCE string is a temporary that lives until the end of this statement, so it has to be
    // copied within it.
    if (text != nullptr)
        *text = g_strdup (interface != nullptr ? interface->getCurrentValueAsString().toRawUTF8() : "");
}

// Returns a new range that belongs to the caller, or nullptr when there is no value interface or
// its range is not valid.
AtkRange* getRange (AtkValue* object)
{
    auto* interface = valueOf (object);

    if (interface == nullptr)
        return nullptr;

    auto range = interface->getRange();

    if (! range.isValid())
        return nullptr;

    return atk_range_new (range.getMinimumValue(), range.getMaximumValue(), nullptr);
}

gdouble getIncrement (AtkValue* object)
{
    auto* interface = valueOf (object);
    return interface != nullptr && interface->getRange().isValid() ? interface->getRange().getInterval() : 0.0;
}

void setValue (AtkValue* object, gdouble value)
{
    if (auto* interface = valueOf (object); interface != nullptr && ! interface->isReadOnly())
    {
        auto range = interface->getRange();

        // The client may send a number outside the range: with a range of 0 to 10, 12 is set as
        // 10. Without a valid range there is nothing to clamp to and the number passes unchanged.
        if (range.isValid())
            value = juce::jlimit (range.getMinimumValue(), range.getMaximumValue(), value);

        interface->setValue (value);
    }
}

// The older calls, which some clients and the bridge's properties still use.
void setDouble (GValue* out, double value)
{
    // g_value_init needs a zero-filled GValue, so `out` must not hold a value when it gets here.
    g_value_init (out, G_TYPE_DOUBLE);
    g_value_set_double (out, value);
}

// getRange allocates a new range on each call, so the limit is read out before the range is freed.
// Without a range both limits are 0.
double rangeLimit (AtkValue* object, bool upper)
{
    auto* range = getRange (object);

    if (range == nullptr)
        return 0.0;

    auto limit = upper ? atk_range_get_upper_limit (range) : atk_range_get_lower_limit (range);
    atk_range_free (range);
    return limit;
}

void getCurrentValue (AtkValue* object, GValue* out)
{
    gdouble value = 0.0;
    getValueAndText (object, &value, nullptr);
    setDouble (out, value);
}

void getMinimumValue (AtkValue* object, GValue* out) { setDouble (out, rangeLimit (object, false)); }
void getMaximumValue (AtkValue* object, GValue* out) { setDouble (out, rangeLimit (object, true)); }
void getMinimumIncrement (AtkValue* object, GValue* out) { setDouble (out, getIncrement (object)); }

gboolean setCurrentValue (AtkValue* object, const GValue* in)
{
    // Reading a GValue as a type it doesn't hold is an error in GLib, so other types are turned
    // away before the conversion.
    if (! G_VALUE_HOLDS_DOUBLE (in) && ! G_VALUE_HOLDS_INT (in) && ! G_VALUE_HOLDS_FLOAT (in))
        return FALSE;

    // The last branch can read an int without asking, because the check above leaves no other
    // type. An int of 7 becomes 7.0.
    auto value = G_VALUE_HOLDS_DOUBLE (in)  ? g_value_get_double (in)
                 : G_VALUE_HOLDS_FLOAT (in) ? (double) g_value_get_float (in)
                                            : (double) g_value_get_int (in);
    setValue (object, value);
    return TRUE;
}

void valueInit (gpointer iface, gpointer)
{
    auto* value = static_cast<AtkValueIface*> (iface);
    value->get_value_and_text = getValueAndText;
    value->get_range = getRange;
    value->get_increment = getIncrement;
    value->set_value = setValue;
    value->get_current_value = getCurrentValue;
    value->get_maximum_value = getMaximumValue;
    value->get_minimum_value = getMinimumValue;
    value->get_minimum_increment = getMinimumIncrement;
    value->set_current_value = setCurrentValue;
}

// ---- AtkAction ---------------------------------------------------------------------------

// The handler's actions in the order they are offered, with ATK's usual names.
constexpr std::array<std::pair<juce::AccessibilityActionType, const char*>, 3> actionNames { {
    { juce::AccessibilityActionType::press, "click" },
    { juce::AccessibilityActionType::toggle, "toggle" },
    { juce::AccessibilityActionType::showMenu, "showMenu" },
} };

// An action's index is its place among those the handler has now, not its place in actionNames. A
// handler with toggle and showMenu offers toggle as 0 and showMenu as 1. The count, the names and
// doAction all use this list, so they agree while the handler's actions stay the same.
std::vector<std::pair<juce::AccessibilityActionType, const char*>> actionsOf (gpointer object)
{
    std::vector<std::pair<juce::AccessibilityActionType, const char*>> offered;

    if (auto* handler = handlerOf (object))
        for (auto& action : actionNames)
            if (handler->getActions().contains (action.first))
                offered.push_back (action);

    return offered;
}

gboolean doAction (AtkAction* object, gint index)
{
    auto offered = actionsOf (object);

    if (index < 0 || index >= (gint) offered.size())
        return FALSE;

    // The screen reader waits for the answer: the press runs after it, as a click's would.
    juce::Component::SafePointer<juce::Component> target (dataOf (object)->component);
    // The type is copied out because `offered` is gone by the time the queued call runs.
    auto type = offered[(size_t) index].first;
    // The component may be deleted or lose its handler before the message loop gets here, so both
    // are looked up again. The TRUE below therefore means that the action was queued, not that it
    // has run.
    juce::MessageManager::callAsync ([target, type] {
        if (target != nullptr)
            if (auto* handler = target->getAccessibilityHandler())
                handler->getActions().invoke (type);
    });
    return TRUE;
}

gint getActionCount (AtkAction* object)
{
    return (gint) actionsOf (object).size();
}

const gchar* getActionName (AtkAction* object, gint index)
{
    auto offered = actionsOf (object);
    // The names are string literals, so the pointer stays valid after the local list is destroyed.
    return index >= 0 && index < (gint) offered.size() ? offered[(size_t) index].second : nullptr;
}

void actionInit (gpointer iface, gpointer)
{
    auto* action = static_cast<AtkActionIface*> (iface);
    action->do_action = doAction;
    action->get_n_actions = getActionCount;
    action->get_name = getActionName;
}

// Registers the type for a combination of interface bits on first use and returns the stored one
// afterwards, since GLib accepts a type name only once. The bits are the index into both arrays,
// so they must lie between 0 and 3: a value of 3, for value and action together, gives
// "VelnAtkActionValue".
GType typeFor (int interfaces)
{
    static std::array<GType, 4> types {};

    if (types[(size_t) interfaces] != 0)
        return types[(size_t) interfaces];

    // This can be a local because GLib copies the contents during registration.
    const GTypeInfo info { sizeof (VelnAtkObjectClass), nullptr, nullptr, classInit, nullptr, nullptr,
                           sizeof (VelnAtkObject), 0, nullptr, nullptr };
    const char* names[] = { "VelnAtkObject", "VelnAtkValue", "VelnAtkAction", "VelnAtkActionValue" };
    auto type = g_type_register_static (ATK_TYPE_OBJECT, names[interfaces], &info, GTypeFlags (0));

    // The interfaces are added before the type is returned, as GLib doesn't allow adding one once
    // the class has been initialised by its first object.
    const GInterfaceInfo component { componentInit, nullptr, nullptr };
    g_type_add_interface_static (type, ATK_TYPE_COMPONENT, &component);

    if ((interfaces & valueNode) != 0)
    {
        const GInterfaceInfo value { valueInit, nullptr, nullptr };
        g_type_add_interface_static (type, ATK_TYPE_VALUE, &value);
    }

    if ((interfaces & actionNode) != 0)
    {
        const GInterfaceInfo action { actionInit, nullptr, nullptr };
        g_type_add_interface_static (type, ATK_TYPE_ACTION, &action);
    }

    types[(size_t) interfaces] = type;
    return type;
}
}

AtkObject* makeNode (AccessibleTree& tree, juce::Component* component, int interfaces)
{
    // The mask keeps the index within typeFor's four entries whatever other bits the caller
    // passes.
    auto* object = static_cast<VelnAtkObject*> (g_object_new (typeFor (interfaces & 3), nullptr));
    object->data = new NodeData();
    object->data->tree = &tree;
    object->data->component = component;
    // Recorded once here because a null component becomes ambiguous later: the SafePointer of a
    // deleted component is null too, and only this flag tells the application from a dead node.
    object->data->isApplication = component == nullptr;
    auto* atk = ATK_OBJECT (object);
    atk_object_initialize (atk, nullptr);
    return atk;
}

// For objects made by makeNode only, as dataOf doesn't check the type; a null object gives
// nullptr.
NodeData* nodeData (AtkObject* object)
{
    return object != nullptr ? dataOf (object) : nullptr;
}

int interfacesOf (juce::AccessibilityHandler& handler)
{
    int interfaces = plainNode;

    if (handler.getValueInterface() != nullptr)
        interfaces |= valueNode;

    // Only actions listed in actionNames count. A handler whose sole action is focus gets no
    // AtkAction interface, since that interface would have nothing to offer.
    for (auto& action : actionNames)
        if (handler.getActions().contains (action.first))
            interfaces |= actionNode;

    return interfaces;
}

AtkRole atkRoleOf (juce::AccessibilityRole role)
{
    using R = juce::AccessibilityRole;

    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point out a role added to JUCE.
    switch (role)
    {
        case R::button:
            return ATK_ROLE_PUSH_BUTTON;
        case R::toggleButton:
            return ATK_ROLE_TOGGLE_BUTTON;
        case R::radioButton:
            return ATK_ROLE_RADIO_BUTTON;
        case R::comboBox:
            return ATK_ROLE_COMBO_BOX;
        case R::image:
            return ATK_ROLE_IMAGE;
        case R::slider:
            return ATK_ROLE_SLIDER;
        case R::label:
            return ATK_ROLE_LABEL;
        case R::staticText:
            return ATK_ROLE_STATIC;
        case R::editableText:
            return ATK_ROLE_ENTRY;
        case R::menuItem:
            return ATK_ROLE_MENU_ITEM;
        case R::menuBar:
            return ATK_ROLE_MENU_BAR;
        case R::popupMenu:
            return ATK_ROLE_MENU;
        case R::table:
            return ATK_ROLE_TABLE;
        case R::tableHeader:
            return ATK_ROLE_TABLE_COLUMN_HEADER;
        case R::column:
            // Some roles share an ATK role: column and tableHeader both become column headers, and
            // group and unspecified both become panels, so the mapping can't be reversed.
            return ATK_ROLE_TABLE_COLUMN_HEADER;
        case R::row:
            return ATK_ROLE_TABLE_ROW;
        case R::cell:
            return ATK_ROLE_TABLE_CELL;
        case R::hyperlink:
            return ATK_ROLE_LINK;
        case R::list:
            return ATK_ROLE_LIST;
        case R::listItem:
            return ATK_ROLE_LIST_ITEM;
        case R::tree:
            return ATK_ROLE_TREE;
        case R::treeItem:
            return ATK_ROLE_TREE_ITEM;
        case R::progressBar:
            return ATK_ROLE_PROGRESS_BAR;
        case R::group:
            return ATK_ROLE_PANEL;
        case R::dialogWindow:
            return ATK_ROLE_DIALOG;
        case R::window:
            return ATK_ROLE_FRAME;
        case R::scrollBar:
            return ATK_ROLE_SCROLL_BAR;
        case R::tooltip:
            return ATK_ROLE_TOOL_TIP;
        case R::splashScreen:
            return ATK_ROLE_WINDOW;
        case R::ignored:
            return ATK_ROLE_REDUNDANT_OBJECT;
        case R::unspecified:
            return ATK_ROLE_PANEL;
    }

    // Reached only by a role that has no case above.
    return ATK_ROLE_UNKNOWN;
}
}
