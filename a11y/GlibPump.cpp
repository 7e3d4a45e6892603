#include "a11y/GlibPump.h"

#include <glib.h>

#include <algorithm>

namespace a11y
{
GlibPump::GlibPump()
{
    pump();
}

GlibPump::~GlibPump()
{
    stopTimer();
    watch ({});
}

void GlibPump::pump()
{
    // A callback run from here may come back through JUCE's loop; one pass at a time.
    if (pumping)
        return;

    pumping = true;
    auto* context = g_main_context_default();

    if (! g_main_context_acquire (context))
    {
        pumping = false;
        startTimer (50);
        return;
    }

    for (int i = 0; i < 64 && g_main_context_iteration (context, FALSE); ++i)
    {
    }

    // One more cycle without waiting, to learn which descriptors and which timeout the context
    // waits on now; what is due after this is seen by JUCE's loop.
    gint priority = 0;
    g_main_context_prepare (context, &priority);
    std::vector<GPollFD> fds (16);
    gint timeout = -1;
    auto count = g_main_context_query (context, priority, &timeout, fds.data(), (gint) fds.size());

    if (count > (gint) fds.size())
    {
        fds.resize ((size_t) count);
        count = g_main_context_query (context, priority, &timeout, fds.data(), count);
    }

    fds.resize ((size_t) count);

    for (auto& fd : fds)
        fd.revents = 0;

    if (g_main_context_check (context, priority, fds.data(), count))
        g_main_context_dispatch (context);

    g_main_context_release (context);

    std::vector<int> wanted;

    for (auto& fd : fds)
        if ((fd.events & G_IO_IN) != 0 && fd.fd >= 0)
            wanted.push_back (fd.fd);

    watch (wanted);

    if (timeout >= 0)
        startTimer (std::max (1, (int) timeout));
    else
        stopTimer();

    pumping = false;
}

void GlibPump::watch (const std::vector<int>& fds)
{
    for (auto fd : watched)
        if (std::find (fds.begin(), fds.end(), fd) == fds.end())
            juce::LinuxEventLoop::unregisterFdCallback (fd);

    for (auto fd : fds)
        if (std::find (watched.begin(), watched.end(), fd) == watched.end())
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { pump(); });

    watched = fds;
}
}
