#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atk/atk.h>

#include <string>

namespace a11y
{
class AccessibleTree;

/** What an ATK object of ours stands for: one JUCE component with an accessibility handler, or
    (with no component) the application itself. The texts ATK hands out are kept here, since ATK
    returns them as borrowed strings. */
struct NodeData
{
    AccessibleTree* tree = nullptr;
    juce::Component::SafePointer<juce::Component> component;
    bool isApplication = false;
    std::string name, description, actionName;
};

enum NodeInterfaces
{
    plainNode = 0,
    valueNode = 1,
    actionNode = 2
};

/** A new ATK object (one reference, the caller's) for a component, or for the application when
    component is null. Its interfaces are fixed at creation: the value and the action interfaces
    only where the component's handler has a value or actions. */
AtkObject* makeNode (AccessibleTree& tree, juce::Component* component, int interfaces);

NodeData* nodeData (AtkObject* object);

/** The interfaces a component's handler calls for. */
int interfacesOf (juce::AccessibilityHandler& handler);

AtkRole atkRoleOf (juce::AccessibilityRole role);
}
