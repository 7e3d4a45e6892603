#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace rendertest
{
/** The built renderer as a child process that a test can send signals to; output is discarded. */
class RendererProcess
{
public:
    explicit RendererProcess (const juce::StringArray& arguments)
    {
        std::vector<std::string> storage { VELN_RENDER_EXE };

        for (auto& a : arguments)
            storage.push_back (a.toStdString());

        std::vector<char*> argv;

        for (auto& s : storage)
            argv.push_back (s.data());

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~RendererProcess()
    {
        if (pid > 0 && ! exited)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    /** Waits until the process has a handler for the signal (SigCgt in /proc), so a signal sent
        next is the renderer's to handle, however slowly the machine starts it. */
    bool waitUntilCatching (int signalNumber, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        const auto status = juce::File ("/proc/" + juce::String (pid) + "/status");

        while (std::chrono::steady_clock::now() < end)
        {
            for (auto& line : juce::StringArray::fromLines (status.loadFileAsString()))
                if (line.startsWith ("SigCgt:")
                    && ((juce::uint64) line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64()
                            >> (signalNumber - 1)
                        & 1)
                           != 0)
                    return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return false;
    }
    void send (int signalNumber) { ::kill (pid, signalNumber); }

    /** The exit status, -1 when it ended by a signal, -2 when still running after the time. */
    int waitForExit (std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;

        while (std::chrono::steady_clock::now() < end)
        {
            int status = 0;

            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return -2;
    }

private:
    pid_t pid = -1;
    bool exited = false;
};
}
