/*
 * Keeps one ATK object per JUCE component and turns differences between two moments into ATK
 * signals. Clients reach components through childrenOf, parentOf and nodeFor, which makes the
 * object on first request and records in `shown` what it looked like then. A later update() first
 * drops the objects of deleted components, then compares each remaining entry of `shown` with the
 * live handler, and compares the focus last. `nodes` maps components to objects and holds one
 * reference on each, while `shown` also has an entry for the root, which is not in `nodes`.
 */
#include "a11y/AccessibleTree.h"

#include <algorithm>

namespace a11y
{
namespace
{
bool isTopLevelWindow (juce::Component& component)
{
    return component.isOnDesktop() && component.isVisible() && component.getAccessibilityHandler() != nullptr;
}

double currentValueOf (AtkObject* object)
{
    if (! ATK_IS_VALUE (object))
        return 0.0;

    gdouble value = 0.0;
    atk_value_get_value_and_text (ATK_VALUE (object), &value, nullptr);
    return value;
}
}

// `nodes` and `shown` are declared after `root` and don't exist yet while makeNode runs, so
// makeNode may store the tree's address but must not call into the tree.
AccessibleTree::AccessibleTree (juce::String applicationName)
    : name (std::move (applicationName)),
      root (makeNode (*this, nullptr, plainNode))
{
    shown[root] = {};
}

AccessibleTree::~AccessibleTree()
{
    for (auto& entry : nodes)
        g_object_unref (entry.second);

    g_object_unref (root);
}

AtkObject* AccessibleTree::nodeFor (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    if (auto found = nodes.find (component); found != nodes.end())
    {
        // A component at the address of one that was deleted is another component.
        if (nodeData (found->second)->component == component)
            return found->second;

        shown.erase (found->second);
        g_object_unref (found->second);
        nodes.erase (found);
    }

    auto* handler = component->getAccessibilityHandler();

    if (handler == nullptr)
        return nullptr;

    auto* object = makeNode (*this, component, interfacesOf (*handler));
    nodes[component] = object;
    Shown first;
    // This is the baseline for update(): without it the first comparison would report the initial
    // name and value as changes. The children stay unknown until updateNode first sees the object.
    first.name = atk_object_get_name (object);
    first.value = currentValueOf (object);
    shown[object] = first;
    return object;
}

std::vector<juce::Component*> AccessibleTree::childrenOf (const NodeData& node) const
{
    std::vector<juce::Component*> children;

    if (node.isApplication)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && isTopLevelWindow (*window))
                children.push_back (window);

        return children;
    }

    if (node.component == nullptr)
        return children;

    if (auto* handler = node.component->getAccessibilityHandler())
        for (auto* child : handler->getChildren())
            if (child != nullptr)
                children.push_back (&child->getComponent());

    return children;
}

AtkObject* AccessibleTree::parentOf (const NodeData& node)
{
    if (node.isApplication || node.component == nullptr)
        return nullptr;

    // This comes before the handler's parent is asked. A hidden window still names the root as its
    // parent although childrenOf leaves it out, so its index in the parent is -1.
    if (node.component->isOnDesktop())
        return root;

    if (auto* handler = node.component->getAccessibilityHandler())
        if (auto* parent = handler->getParent())
            return nodeFor (&parent->getComponent());

    return root;
}

void AccessibleTree::update()
{
    dropDeadNodes();

    // Copy the list: updating a node can make new ones.
    std::vector<AtkObject*> objects;
    objects.reserve (shown.size());

    for (auto& entry : shown)
        objects.push_back (entry.first);

    // Each entry is looked up again because nodeFor, called for an earlier object, may have erased
    // it. The copied pointer is then only a search key and is not dereferenced.
    for (auto* object : objects)
        if (auto found = shown.find (object); found != shown.end())
            updateNode (object, found->second);

    updateFocus();
}

void AccessibleTree::updateNode (AtkObject* object, Shown& was)
{
    std::string nameNow = atk_object_get_name (object);

    if (nameNow != was.name)
    {
        was.name = nameNow;
        g_object_notify (G_OBJECT (object), "accessible-name");
    }

    if (ATK_IS_VALUE (object))
    {
        gdouble value = 0.0;
        gchar* text = nullptr;
        atk_value_get_value_and_text (ATK_VALUE (object), &value, &text);

        if (value != was.value)
        {
            was.value = value;
            g_object_notify (G_OBJECT (object), "accessible-value");
            g_signal_emit_by_name (object, "value-changed", value, text != nullptr ? text : "");
        }

        g_free (text);
    }

    auto* data = nodeData (object);
    auto children = childrenOf (*data);

    // The first pass only records the list, so children that were there from the start are not
    // announced as added.
    if (! was.childrenKnown)
    {
        was.children = children;
        was.childrenKnown = true;
        return;
    }

    if (children == was.children)
        return;

    // Removals run from the back so that each index still fits the client's list. From A, B, C to
    // B, D the signals are remove 2, remove 0, then add 1.
    for (size_t i = was.children.size(); i-- > 0;)
        if (std::find (children.begin(), children.end(), was.children[i]) == children.end())
        {
            // The old pointer may belong to a deleted component, so it serves only as a key here;
            // nodeFor would dereference it.
            auto found = nodes.find (was.children[i]);
            g_signal_emit_by_name (object, "children-changed::remove", (guint) i,
                                   found != nodes.end() ? found->second : nullptr);
        }

    for (size_t i = 0; i < children.size(); ++i)
        if (std::find (was.children.begin(), was.children.end(), children[i]) == was.children.end())
            if (auto* child = nodeFor (children[i]))
                g_signal_emit_by_name (object, "children-changed::add", (guint) i, child);

    // `was` is still this node's entry: a std::map keeps its entries in place when nodeFor adds some.
    was.children = children;
}

void AccessibleTree::updateFocus()
{
    AtkObject* now = nullptr;

    // The focused component may have no handler or an ignored one, so the nearest ancestor with a
    // usable handler stands for it.
    for (auto* component = juce::Component::getCurrentlyFocusedComponent(); component != nullptr;
         component = component->getParentComponent())
    {
        if (auto* handler = component->getAccessibilityHandler(); handler != nullptr && ! handler->isIgnored())
        {
            now = nodeFor (component);
            break;
        }
    }

    if (now == focused)
        return;

    // nodeFor can release an object without resetting `focused`, so membership in `shown` decides
    // whether the pointer may still be used.
    if (focused != nullptr && shown.count (focused) != 0)
        atk_object_notify_state_change (focused, ATK_STATE_FOCUSED, FALSE);

    focused = now;

    if (focused != nullptr)
    {
        atk_object_notify_state_change (focused, ATK_STATE_FOCUSED, TRUE);
        g_signal_emit_by_name (focused, "focus-event", TRUE);
    }
}

void AccessibleTree::dropDeadNodes()
{
    for (auto it = nodes.begin(); it != nodes.end();)
    {
        auto* object = it->second;

        // The SafePointer turns null when its component is deleted, whereas the map's key keeps
        // the old address.
        if (nodeData (object)->component != nullptr)
        {
            ++it;
            continue;
        }

        // The signal goes out before the unref, while the tree's own reference still keeps the
        // object alive.
        atk_object_notify_state_change (object, ATK_STATE_DEFUNCT, TRUE);

        if (focused == object)
            focused = nullptr;

        shown.erase (object);
        g_object_unref (object);
        it = nodes.erase (it);
    }
}
}
