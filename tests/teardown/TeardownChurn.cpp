// veln-teardown-churn <lv2 bundle | vst3 library> <rounds> <cycles>
// A host that makes the plug-in, moves its parameters for a few blocks (8 ms) and frees it at once,
// cycles times in a row, in each of rounds child processes, so every crash is counted and the
// run goes on. The plug-in's message thread starts and stops with its instances each time.
// Prints how many rounds failed and how, and exits 1 if any did.
#include "Vst3Churn.h"

#include "Lv2Host.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace
{
std::string churnLv2 (const std::string& bundle, int cycles)
{
    lv2host::World world (bundle);
    const std::string uri = lilv_node_as_uri (lilv_plugin_get_uri (world.plugin()));

    for (int c = 0; c < cycles; ++c)
    {
        lv2host::Instance instance (world);

        if (! instance.valid())
            return "the plug-in did not instantiate";

        for (int b = 0; b < 24; ++b)
        {
            instance.controls["reduction"] = (float) ((b * 7 + c) % 41);
            instance.controls["threshold"] = -80.0f + (float) ((b * 13) % 61);
            instance.controls["humCut"] = (float) (b % 2);
            instance.sendPatchSetFloat ((uri + ":smooth").c_str(), (float) ((b * 11) % 101));
            instance.run (256);
            std::this_thread::sleep_for (std::chrono::milliseconds (b % 3 == 0 ? 1 : 0));
        }
    }

    return {};
}

bool endsWith (const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
}
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <lv2 bundle | vst3 library> <rounds> <cycles>\n", argv[0]);
        return 2;
    }

    const std::string plugin = argv[1];
    const int rounds = std::atoi (argv[2]), cycles = std::atoi (argv[3]);
    const bool vst3 = endsWith (plugin, ".so");
    std::map<std::string, int> failures;
    int failed = 0;

    for (int r = 0; r < rounds; ++r)
    {
        std::fflush (nullptr);
        const pid_t child = fork();

        if (child < 0)
        {
            std::perror ("fork");
            return 2;
        }

        if (child == 0)
        {
            const auto error = vst3 ? churnVst3 (plugin, cycles) : churnLv2 (plugin, cycles);

            if (! error.empty())
                std::fprintf (stderr, "round %d: %s\n", r, error.c_str());

            std::fflush (nullptr);
            _exit (error.empty() ? 0 : 3);
        }

        int status = 0;

        while (waitpid (child, &status, 0) < 0)
        {
        }

        if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
            continue;

        ++failed;
        ++failures[WIFSIGNALED (status) ? std::string (strsignal (WTERMSIG (status))) : "exit " + std::to_string (WEXITSTATUS (status))];
    }

    std::printf ("%s: %d rounds of %d cycles, %d failed", vst3 ? "VST3" : "LV2", rounds, cycles, failed);

    for (const auto& [how, count] : failures)
        std::printf ("%s %d %s", how == failures.begin()->first ? " (" : ",", count, how.c_str());

    std::printf ("%s\n", failures.empty() ? "" : ")");
    return failed == 0 ? 0 : 1;
}
