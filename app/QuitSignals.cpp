/*
 * Turns SIGTERM and SIGHUP into an ordinary quit: the signal handler writes a byte to a pipe, and
 * the message loop drains it and asks the application to quit.
 */
#include "app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace veln
{
namespace
{
int quitPipe[2] = { -1, -1 };

extern "C" void requestQuit (int)
{
    // Async-signal-safe: one byte into a non-blocking pipe; a full pipe already has one.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1);
}
}

void quitOnTerminationSignals()
{
    // A second call finds the pipe open and leaves; without a pipe, the signals keep their
    // existing handling.
    if (quitPipe[0] >= 0 || ::pipe2 (quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (quitPipe[0], [] (int fd) {
        char bytes[16];

        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {}

        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    struct sigaction action
    {};
    action.sa_handler = requestQuit;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGTERM, &action, nullptr);
    ::sigaction (SIGHUP, &action, nullptr);
}
}
