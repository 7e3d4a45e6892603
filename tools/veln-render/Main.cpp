// veln-render: cleans recorded files offline with the application's own processor.
#include "tools/veln-render/ProgressBar.h"
#include "tools/veln-render/Renderer.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace
{
std::atomic<bool> interruptRequested { false };

extern "C" void requestInterrupt (int)
{
    interruptRequested = true;
}

void printError (const juce::String& message)
{
    std::fprintf (stderr, "veln-render: %s\n", message.toRawUTF8());
}
}

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    using namespace veln::render;
    const auto parsed = parseCommandLine (arguments, juce::File::getCurrentWorkingDirectory());

    switch (parsed.action)
    {
        case ParsedCommandLine::Action::showHelp:
            std::fputs (helpText().toRawUTF8(), stdout);
            return exitOk;

        case ParsedCommandLine::Action::showVersion:
            std::printf ("%s\n", versionText().toRawUTF8());
            return exitOk;

        case ParsedCommandLine::Action::fail:
            printError (parsed.error);
            return parsed.exitCode;

        case ParsedCommandLine::Action::render:
            break;
    }

    // The processor's timer and parameter tree expect a message thread; no window is opened,
    // so no display is needed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // An interrupted run stops between blocks and removes its temporary files.
    std::signal (SIGINT, requestInterrupt);
    std::signal (SIGTERM, requestInterrupt);

    const auto& options = parsed.options;
    RenderReport report;

    {
        ProgressBar bar (stderr, ! options.quiet && ::isatty (STDERR_FILENO) != 0);
        report = renderFile (options, [&bar] (double fraction) { bar.update (fraction); }, &interruptRequested);
    }

    if (report.exitCode != exitOk)
    {
        printError (report.error);
        return report.exitCode;
    }

    std::printf ("%s\n", summaryLine (options, report).toRawUTF8());
    return exitOk;
}
