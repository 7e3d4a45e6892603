// Shared main for every test executable: JUCE's GUI initialiser for the whole run (tests run on
// the message thread) and an X error handler, because without a JUCEApplication Xlib's default
// handler would end the process on harmless errors under a bare Xvfb. GSettings (which JUCE asks
// for the desktop's scale) uses its memory backend, so no D-Bus session daemon is started and
// left behind. With VELN_OWN_DISPLAY set (CTest sets it for the tests that type keys or need the
// keyboard focus) the run gets an X display of its own first.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }

class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

/*  An Xvfb of this process's own, which no other test's window shares. Its number is a random
    one above 1000 (never :0, which Xlib takes when DISPLAY is unset), tried again when another
    server holds it; Xvfb writes it to -displayfd once it accepts connections. It ends with the
    process, even a crashed one (PR_SET_PDEATHSIG). */
class OwnDisplay
{
public:
    OwnDisplay()
    {
        std::srand ((unsigned) getpid());

        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const auto number = start (1000 + std::rand() % 30000);

            if (! number.empty())
            {
                setenv ("DISPLAY", (":" + number).c_str(), 1);
                return;
            }
        }

        fail ("no Xvfb started (is xvfb installed?)");
    }

    ~OwnDisplay()
    {
        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
    }

private:
    // The display's number once the server runs, or nothing when it did not start.
    std::string start (int display)
    {
        int fds[2];

        if (pipe (fds) != 0)
            fail ("no pipe for Xvfb");

        server = fork();

        if (server == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            close (fds[0]);
            const auto name = ":" + std::to_string (display), fd = std::to_string (fds[1]);
            execlp ("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                    "-nolisten", "tcp", (char*) nullptr);
            _exit (127);
        }

        close (fds[1]);
        std::string number;
        char c = 0;

        while (read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;

        close (fds[0]);

        if (server > 0 && number.empty())
        {
            waitpid (server, nullptr, 0);
            server = -1;
        }

        return number;
    }

    [[noreturn]] static void fail (const char* what)
    {
        std::fprintf (stderr, "FAIL: %s\n", what);
        std::exit (1);
    }

    pid_t server = -1;
};
}

int main (int argc, char** argv)
{
    setenv ("GSETTINGS_BACKEND", "memory", 0);
    std::unique_ptr<OwnDisplay> display;

    if (std::getenv ("VELN_OWN_DISPLAY") != nullptr)
        display = std::make_unique<OwnDisplay>();

    XSetErrorHandler (ignoreXError);
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const auto result = RUN_ALL_TESTS();
    display.reset();
    return result;
}
