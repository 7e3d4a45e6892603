// Commands run off the message thread: their output and exit, a time limit that ends the whole
// process group and waits for the child (no zombie), one at a time in order, and a runner that
// goes leaves nothing running and calls back nobody.
#include "EditorTestSupport.h"
#include "editor/CommandRunner.h"

#include <csignal>

using namespace editortest;

namespace
{
juce::StringArray shell (const juce::String& script)
{
    return { "/bin/sh", "-c", script };
}

// Whether the process exists at all; a zombie still has its entry.
bool processExists (int pid)
{
    return pid > 0 && juce::File ("/proc/" + juce::String (pid)).exists();
}

int readPid (const juce::File& file)
{
    runUntil ([&] { return file.loadFileAsString().trim().isNotEmpty(); }, 5000);
    return file.loadFileAsString().trim().getIntValue();
}

class CommandRunnerTest : public ::testing::Test
{
protected:
    juce::TemporaryFile folder;
    juce::File dir() { return folder.getFile(); }
    void SetUp() override { ASSERT_TRUE (dir().createDirectory()); }
    void TearDown() override { dir().deleteRecursively(); }
};

TEST_F (CommandRunnerTest, OutputAndExitOfACommand)
{
    const struct
    {
        juce::StringArray command;
        bool withErrors;
        bool started, finished;
        int exitCode;
        const char* output;
    } cases[] = {
        { shell ("echo one; echo two; exit 3"), false, true, true, 3, "one\ntwo\n" },
        { shell ("echo out; echo err >&2"), true, true, true, 0, "out\nerr\n" },
        { shell ("echo out; echo err >&2"), false, true, true, 0, "out\n" },
        { shell ("kill -9 $$"), false, true, false, -1, "" },
        { { "/nonexistent/tool" }, false, false, false, -1, "" },
        { { "sh", "-c", "true" }, false, false, false, -1, "" }, // not an absolute path
    };

    for (const auto& c : cases)
    {
        const auto result = runCommand (c.command, 10000, c.withErrors);
        const auto name = c.command.joinIntoString (" ");
        EXPECT_EQ (result.started, c.started) << name;
        EXPECT_EQ (result.finished, c.finished) << name;
        EXPECT_EQ (result.exitCode, c.exitCode) << name;
        EXPECT_EQ (result.output, c.output) << name;
    }
}

TEST_F (CommandRunnerTest, ATimeOutEndsTheCommandAndWhatItStartedAndWaitsForIt)
{
    const auto pids = dir().getChildFile ("pids");
    const auto result = runCommand (shell ("sleep 30 & echo $$ $! > '" + pids.getFullPathName() + "'; wait"), 300, false);
    EXPECT_TRUE (result.started);
    EXPECT_FALSE (result.finished);

    const auto both = juce::StringArray::fromTokens (pids.loadFileAsString().trim(), false);
    ASSERT_EQ (both.size(), 2);
    // Killed and reaped (no zombie entry), and the child it started killed with it.
    EXPECT_FALSE (processExists (both[0].getIntValue()));
    EXPECT_TRUE (runUntil ([&] { return ! processExists (both[1].getIntValue()); }, 5000));
}

TEST_F (CommandRunnerTest, ACommandThatEndedIsDoneThoughSomethingItLeftHoldsItsOutput)
{
    const auto pid = dir().getChildFile ("pid");
    // The background sleep keeps the output open for 20 s, longer than the command may take.
    const auto result = runCommand (shell ("sleep 20 & echo $! > '" + pid.getFullPathName() + "'; echo done"), 3000, false);
    EXPECT_TRUE (result.succeeded());
    EXPECT_EQ (result.output, "done\n");
    ::kill (pid.loadFileAsString().trim().getIntValue(), SIGKILL);
}

TEST_F (CommandRunnerTest, RunsOneAtATimeInOrderAndCallsBackOnTheMessageThread)
{
    const auto log = dir().getChildFile ("log");
    CommandRunner runner;
    juce::StringArray answered;

    for (const auto* n : { "1", "2", "3" })
        runner.post (shell (juce::String ("echo start ") + n + " >> '" + log.getFullPathName() + "'; sleep 0.1; echo end " + n + " >> '"
                            + log.getFullPathName() + "'; echo " + n),
                     10000, false, [&answered] (const CommandResult& r) {
                         EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                         answered.add (r.output.trim());
                     });

    EXPECT_EQ (runner.pending(), 3);
    ASSERT_TRUE (runUntil ([&] { return runner.pending() == 0; }));
    EXPECT_EQ (answered, juce::StringArray ({ "1", "2", "3" }));
    EXPECT_EQ (juce::StringArray::fromLines (log.loadFileAsString().trim()),
               juce::StringArray ({ "start 1", "end 1", "start 2", "end 2", "start 3", "end 3" }));
}

TEST_F (CommandRunnerTest, ARunnerThatGoesLeavesNothingRunningAndCallsNobodyBack)
{
    const auto pid = dir().getChildFile ("pid");
    const auto second = dir().getChildFile ("second");
    bool called = false;

    {
        CommandRunner runner (200);
        runner.post (shell ("echo $$ > '" + pid.getFullPathName() + "'; exec sleep 30"), 60000, false,
                     [&called] (const CommandResult&) { called = true; });
        runner.post (shell ("touch '" + second.getFullPathName() + "'"), 10000, false, [&called] (const CommandResult&) { called = true; });
        ASSERT_GT (readPid (pid), 0);
    }

    EXPECT_FALSE (processExists (readPid (pid)));
    runFor (100);
    EXPECT_FALSE (called);
    EXPECT_FALSE (second.exists()); // dropped while it waited
}
} // namespace
