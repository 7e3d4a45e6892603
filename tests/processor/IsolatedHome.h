#pragma once

// Points HOME at a fresh temporary folder before any test runs, so everything JUCE resolves from
// it (the documents folder with the user presets, the application-data folder with the settings
// file) lives in a sandbox; the real user's files are never touched. Include from one .cpp per
// test executable.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testing_home
{
inline std::string makeSandbox()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/veln-tests-XXXXXX";

    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();

    setenv ("HOME", pattern.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    return pattern;
}

class Sandbox final : public ::testing::Environment
{
public:
    explicit Sandbox (std::string pathIn) : path (std::move (pathIn)) {}
    void TearDown() override { juce::File (path).deleteRecursively(); }

private:
    std::string path;
};

/** The sandbox folder that HOME points at. */
inline const std::string& sandboxPath()
{
    static const std::string path = []
    {
        auto p = makeSandbox();
        ::testing::AddGlobalTestEnvironment (new Sandbox (p));
        return p;
    }();

    return path;
}

// Created during static initialisation, before main and before JUCE looks anything up.
inline const bool sandboxReady = ! sandboxPath().empty();
}
