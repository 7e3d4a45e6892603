// veln-render: cleans recorded files offline with the application's own processor.
#include "render/BatchRun.h"
#include "render/Interrupt.h"
#include "render/PathChecks.h"
#include "render/ProgressBar.h"
#include "render/Renderer.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <cstdio>

namespace
{
void printError (const juce::String& message)
{
    std::fprintf (stderr, "veln-render: %s\n", message.toRawUTF8());
}
}

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    using namespace veln::render;

    // A file name that is not UTF-8 cannot be carried through as text, so it is refused by name
    // rather than turned into another name.
    for (int i = 1; i < argc; ++i)
    {
        if (! paths::isUtf8 (argv[i]))
        {
            printError ("argument \"" + paths::displayText (argv[i]) + "\" is not UTF-8 text; file names given here"
                        " must be UTF-8 (name the file's folder with --out-dir, where any name is rendered)");
            return exitFileError;
        }

        arguments.add (juce::String::fromUTF8 (argv[i]));
    }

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
    interrupt::install();

    const auto& options = parsed.options;
    const bool showProgress = ! options.quiet && ::isatty (STDERR_FILENO) != 0;

    if (options.isBatch())
        return runBatch (options, interrupt::requested(), stdout, stderr, showProgress);

    RenderReport report;

    {
        ProgressBar bar (stderr, showProgress);
        report = renderFile (options, [&bar] (double fraction) { bar.update (fraction); }, &interrupt::requested());
    }

    for (auto& warning : report.warnings)
        printError ("warning: " + warning);

    if (report.exitCode != exitOk)
    {
        printError (report.error);
        return report.exitCode;
    }

    std::printf ("%s\n", summaryLine (options, report).toRawUTF8());
    return exitOk;
}
