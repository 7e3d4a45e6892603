#pragma once

#include "a11y/AtkNode.h"

#include <map>
#include <vector>

namespace a11y
{
/** The ATK objects of the application: the application at the root, its top-level windows below
    it, and below each window the components JUCE's accessibility handlers report, made when a
    client first asks for them and kept while their component lives.

    JUCE has no accessibility events on Linux, so update() compares what the clients were shown
    with what is there now and sends the differences as ATK signals: the focus, names (a button
    whose text changes), values and children. It runs only while a screen reader listens. */
class AccessibleTree
{
public:
    explicit AccessibleTree (juce::String applicationName);
    ~AccessibleTree();

    AtkObject* application() const noexcept { return root; }
    const juce::String& applicationName() const noexcept { return name; }

    /** The object of a component (borrowed), made on first use; nullptr without a handler. */
    AtkObject* nodeFor (juce::Component* component);

    std::vector<juce::Component*> childrenOf (const NodeData& node) const;
    AtkObject* parentOf (const NodeData& node);

    /** Sends what changed since the last call. */
    void update();

private:
    struct Shown
    {
        std::string name;
        double value = 0.0;
        std::vector<juce::Component*> children;
        bool childrenKnown = false;
    };

    void updateNode (AtkObject* object, Shown& shown);
    void updateFocus();
    void dropDeadNodes();

    juce::String name;
    AtkObject* root = nullptr;
    std::map<juce::Component*, AtkObject*> nodes;
    std::map<AtkObject*, Shown> shown;
    AtkObject* focused = nullptr;
};
}
