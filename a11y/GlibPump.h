#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace a11y
{
/** Runs GLib's default main context from JUCE's message loop, so that GDBus and the AT-SPI
    bridge, which dispatch their D-Bus traffic through that context, work on JUCE's message
    thread. Nothing polls: the context's file descriptors are watched by JUCE's Linux event loop
    and its next timeout is a one-shot timer, both refreshed after every pass. */
class GlibPump final : private juce::Timer
{
public:
    GlibPump();
    ~GlibPump() override;

    /** Runs whatever is ready, then watches the context again. */
    void pump();

private:
    void timerCallback() override { pump(); }
    void watch (const std::vector<int>& fds);

    std::vector<int> watched;
    bool pumping = false;
};
}
