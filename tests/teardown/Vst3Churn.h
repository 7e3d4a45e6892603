#pragma once

#include <string>

/** Loads the VST3 plug-in's library (inside its bundle) as a host that gives the plug-in no run loop (so its own message thread
    runs, as in hosts that offer one only with an editor), then, cycles times: makes the
    component and its controller, connects them, moves parameters through the controller while
    processing a few blocks, and terminates and releases both, the component first on even
    cycles and the controller first on odd ones. Returns an error text, or an empty one. */
std::string churnVst3 (const std::string& library, int cycles);
