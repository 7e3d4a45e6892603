#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>

/** What one run of a command came to. */
struct CommandResult
{
    bool started = false;  // the program could be run at all
    bool finished = false; // it ended by itself within its time
    int exitCode = -1;
    juce::String output;

    bool succeeded() const { return finished && exitCode == 0; }
};

/** Runs command (the program's absolute path first) with nothing on its input and its output
    (and its error output when withErrors) read, for at most timeoutMs; then it is killed with
    every process of its own group. The child is always waited for, so none is left a zombie.
    When *stop turns true the command gets graceMs more. Blocks: for a thread that may wait.
    Written on the system's calls rather than juce::ChildProcess, whose reading has no time limit
    and which does not wait for a child it killed. */
CommandResult runCommand (const juce::StringArray& command, int timeoutMs, bool withErrors,
                          const std::atomic<bool>* stop = nullptr, int graceMs = 0);

/** Runs commands one at a time, in the order given, on a thread of its own; each one's result
    goes to its callback on the message thread. Made, used and deleted on the message thread.
    Deleting it drops the commands still waiting (their callbacks are not called, nor those of
    commands answered but not yet delivered) and gives the running one up to graceMs to end before
    it is killed: nothing it started is left running or unreaped. */
class CommandRunner final : private juce::Thread
{
public:
    explicit CommandRunner (int graceMsAtEnd = 2000);
    ~CommandRunner() override;

    void post (juce::StringArray command, int timeoutMs, bool withErrors, std::function<void (const CommandResult&)> done);

    /** Commands posted whose callback has not run yet. */
    int pending() const { return unanswered; }

private:
    struct Job
    {
        juce::StringArray command;
        int timeoutMs = 0;
        bool withErrors = false;
        std::function<void (const CommandResult&)> done;
    };

    void run() override;

    const int graceMs;
    std::atomic<bool> stopping { false };
    juce::CriticalSection queueLock;
    std::deque<Job> queue;
    int unanswered = 0;
    juce::WeakReference<CommandRunner> self; // made here, copied by the thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (CommandRunner)
    JUCE_DECLARE_NON_COPYABLE (CommandRunner)
};
