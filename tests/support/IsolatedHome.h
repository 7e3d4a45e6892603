#pragma once

// Points HOME at a fresh temporary folder before any test runs, so everything JUCE resolves from
// it (the documents folder with the user presets, the application-data folder with the settings
// file) lives in a sandbox; the real user's files are never touched. Include it in the test
// files of every executable that reaches those folders.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testing_home
{
/** Creates the sandbox, points HOME at it and removes it again when the process ends (also
    when no test runs, as when the test runner only lists the tests). */
inline const std::string& makeSandbox()
{
    // Never destroyed: the exit handler that uses it runs after static objects are gone.
    static const std::string* const path = [] {
        const char* tmp = std::getenv ("TMPDIR");
        auto* p = new std::string (std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/veln-tests-XXXXXX");

        if (mkdtemp (p->data()) == nullptr)
            std::abort();

        setenv ("HOME", p->c_str(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        unsetenv ("XDG_DATA_HOME");
        std::atexit ([] { juce::File (juce::String (*path)).deleteRecursively(); });
        return p;
    }();

    return *path;
}

/** The sandbox folder that HOME points at. */
inline const std::string& sandboxPath()
{
    return makeSandbox();
}

// Created during static initialisation, before main and before JUCE looks anything up.
inline const bool sandboxReady = ! sandboxPath().empty();
}
