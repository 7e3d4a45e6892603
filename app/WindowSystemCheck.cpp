#include "app/WindowSystemCheck.h"

#include <dlfcn.h>

namespace veln
{
juce::String describeMissingWindowSystem (int displayCount)
{
    // Like any X client, the application opens only the display it is given: without DISPLAY
    // there is none (upstream JUCE would take ":0", which may be somebody else's X server;
    // scripts/patches/juce-linux-no-default-display.patch ends that).
    const auto given = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (displayCount > 0 && given.isNotEmpty())
        return {};

    // The framework opens the X11 library with dlopen, so no linker has made sure it is there.
    // The same name as the framework asks for; closed again, the framework holds its own handle.
    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
    {
        ::dlclose (x11);
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

        return display.isEmpty()
                   ? juce::String ("no X display to open the window on (DISPLAY is not set): start the application from a desktop session")
                   : "the X display \"" + display + "\" could not be opened: start the application from a desktop session";
    }

    return "the X11 library libX11.so.6 could not be loaded (" + juce::String (::dlerror()).trim()
           + "): install the package libx11-6";
}
} // namespace veln
