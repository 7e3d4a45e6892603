#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace a11y
{
class AccessibleTree;
class GlibPump;

/** Shows the application's windows to screen readers over AT-SPI, the Linux desktop's
    accessibility bus, which JUCE 8 does not reach: ATK objects over the components' JUCE
    accessibility handlers, exported by the at-spi2 ATK bridge (the route toolkits other than
    GTK take), with their roles, names, values, ranges and actions.

    It costs nothing without a screen reader: with no session bus it does nothing at all, and
    with one it only listens for the accessibility bus to say that assistive technology is on
    (org.a11y.Status.IsEnabled or ScreenReaderEnabled) before it builds anything. One per
    process, made and destroyed on the message thread. */
class AtspiBridge final : private juce::Timer
{
public:
    explicit AtspiBridge (juce::String applicationName);
    ~AtspiBridge() override;

    /** True once the bridge has been started for a listening screen reader. */
    bool isActive() const noexcept { return tree != nullptr; }

    struct Listener;

private:
    void timerCallback() override;
    void askWhetherEnabled();
    void enabledAnswer (bool enabled);
    void start();

    juce::String name;
    std::unique_ptr<GlibPump> pump;
    std::unique_ptr<AccessibleTree> tree;
    std::unique_ptr<Listener> listener;
};
}
