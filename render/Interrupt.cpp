#include "render/Interrupt.h"

#include "render/RenderOptions.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace veln::render::interrupt
{
namespace
{
std::atomic<bool> flag { false };
int wakePipe[2] { -1, -1 };

std::mutex temporariesLock;
std::set<std::string>& temporaries()
{
    static std::set<std::string> files;
    return files;
}

// How long a run gets to stop by itself; a block of audio takes milliseconds.
constexpr auto gracePeriod = std::chrono::seconds (3);

extern "C" void onSignal (int)
{
    flag.store (true);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
}

void watchdog()
{
    char byte = 0;

    while (::read (wakePipe[0], &byte, 1) < 0 && errno == EINTR)
    {
    }

    std::this_thread::sleep_for (gracePeriod);

    {
        const std::lock_guard<std::mutex> lock (temporariesLock);

        for (auto& path : temporaries())
            ::unlink (path.c_str());
    }

    static const char message[] = "veln-render: interrupted\n";
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, sizeof (message) - 1);
    ::_exit (exitInterrupted);
}
}

void install()
{
    if (::pipe2 (wakePipe, O_CLOEXEC) != 0)
        return;

    std::thread (watchdog).detach();

    // No SA_RESTART: a blocking open or read returns with EINTR, so the run usually stops at
    // once; the watchdog covers a signal that arrives just before the call blocks.
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;

    for (auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction (signalNumber, &action, nullptr);
}

const std::atomic<bool>& requested()
{
    return flag;
}

void registerTemporary (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (temporariesLock);
    temporaries().insert (file.getFullPathName().toStdString());
}

void unregisterTemporary (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (temporariesLock);
    temporaries().erase (file.getFullPathName().toStdString());
}
}
