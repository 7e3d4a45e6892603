/*
 * Runs external commands one after another on a background thread and hands their results back on
 * the message thread. post() queues a job and wakes run(), which passes it to runCommand(); that
 * starts the program in its own process group, gathers its output through a pipe and kills the
 * group if the deadline passes first. The destructor shortens a running command's deadline through
 * the stopping flag, and answers still in the message queue are then dropped through a weak
 * reference.
 */
#include "editor/CommandRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

int millisecondsUntil (Clock::time_point when)
{
    // Never below 0, because poll() takes a negative timeout as waiting without end.
    return (int) std::max<long long> (0, std::chrono::duration_cast<std::chrono::milliseconds> (when - Clock::now()).count());
}

// More than any answer of the tools run this way; the rest is read and dropped.
constexpr size_t maxOutput = 1 << 18;
} // namespace

CommandResult runCommand (const juce::StringArray& command, int timeoutMs, bool withErrors, const std::atomic<bool>* stop, int graceMs)
{
    CommandResult result;

    // posix_spawn does not search PATH, so the program must be named in full.
    if (command.isEmpty() || ! juce::File::isAbsolutePath (command[0]))
        return result;

    int pipeEnds[2];

    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);

    if (withErrors)
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 2);
    else
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    // A process group of its own, so a timeout ends what it started too; the signals as a new
    // program expects them, whatever this thread blocks or this program handles.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup (&attributes, 0);
    sigset_t none, defaults;
    sigemptyset (&none);
    posix_spawnattr_setsigmask (&attributes, &none);
    sigemptyset (&defaults);

    for (const int s : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD })
        sigaddset (&defaults, s);

    posix_spawnattr_setsigdefault (&attributes, &defaults);

    std::vector<std::string> words;
    std::vector<char*> argv;

    for (const auto& word : command)
        words.push_back (word.toStdString());

    // Pointers are taken only once words has stopped growing, since growth moves the strings and
    // would leave them dangling.
    for (auto& word : words)
        argv.push_back (word.data());

    argv.push_back (nullptr);

    pid_t child = 0;
    const auto spawned = posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    ::close (pipeEnds[1]);

    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return result;
    }

    result.started = true;
    auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    bool stopSeen = false, pipeOpen = true, reaped = false;
    std::string output;
    int status = 0;

    while (Clock::now() < deadline)
    {
        if (stop != nullptr && ! stopSeen && stop->load())
        {
            stopSeen = true;
            // With 10000 ms allowed and a grace of 500, a stop at 1000 moves the end to 1500, but
            // one at 9800 leaves it at 10000.
            deadline = std::min (deadline, Clock::now() + std::chrono::milliseconds (graceMs));
        }

        if (pipeOpen)
        {
            pollfd readable { pipeEnds[0], POLLIN, 0 };

            // Waits at most 20 ms, so a stop request or the child's exit is noticed even while no
            // output comes.
            if (::poll (&readable, 1, std::min (20, millisecondsUntil (deadline))) > 0)
            {
                char buffer[4096];
                const auto got = ::read (pipeEnds[0], buffer, sizeof (buffer));

                // Past the limit the pipe is still drained, or a talkative child would block on a
                // full pipe until the deadline.
                if (got > 0 && output.size() < maxOutput)
                    output.append (buffer, (size_t) got);
                else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                    pipeOpen = false;

                if (got > 0)
                    continue; // read on while there is more
            }
        }
        else
        {
            ::usleep (5000);
        }

        if (! reaped && ::waitpid (child, &status, WNOHANG) == child)
            reaped = true;

        // Ended with its output closed, or ended leaving something of its own that holds the
        // output open: what is there has been read.
        if (reaped)
            break;
    }

    // Until it is reaped the child keeps its pid, so the group number cannot have passed to
    // another process.
    if (! reaped)
    {
        ::kill (-child, SIGKILL);

        while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    else
    {
        // A child ended by a signal counts as not finished, with exit code -1.
        result.finished = WIFEXITED (status);
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    ::close (pipeEnds[0]);
    result.output = juce::String::fromUTF8 (output.data(), (int) output.size());
    return result;
}

CommandRunner::CommandRunner (int graceMsAtEnd) : juce::Thread ("command runner"), graceMs (graceMsAtEnd)
{
    self = this; // once every member is made: the weak reference's master is the last
    startThread();
}

CommandRunner::~CommandRunner()
{
    {
        const juce::ScopedLock lock (queueLock);
        queue.clear();
    }

    // Set before the join: a running command then has at most graceMs left, and the 5000 ms on top
    // leave time to kill and reap it.
    stopping = true;
    signalThreadShouldExit();
    notify();
    stopThread (graceMs + 5000);
    masterReference.clear();
}

// An empty command gets no answer, because run() reads an empty job as an empty queue.
void CommandRunner::post (juce::StringArray command, int timeoutMs, bool withErrors, std::function<void (const CommandResult&)> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (command.isEmpty())
        return;

    ++unanswered;

    {
        const juce::ScopedLock lock (queueLock);
        queue.push_back ({ std::move (command), timeoutMs, withErrors, std::move (done) });
    }

    notify();
}

void CommandRunner::run()
{
    while (! threadShouldExit())
    {
        Job job;

        {
            const juce::ScopedLock lock (queueLock);

            if (! queue.empty())
            {
                job = std::move (queue.front());
                queue.pop_front();
            }
        }

        if (job.command.isEmpty())
        {
            // A notify() that came since the queue was looked at is remembered, so this wait
            // returns at once and no job is missed.
            wait (-1);
            continue;
        }

        auto result = runCommand (job.command, job.timeoutMs, job.withErrors, &stopping, graceMs);
        juce::MessageManager::callAsync ([runner = self, done = std::move (job.done), result = std::move (result)] {
            if (auto* owner = runner.get())
            {
                // Counted down first, so done sees the count without its own job; owner is not
                // touched after done returns.
                --owner->unanswered;

                if (done)
                    done (result);
            }
        });
    }
}
