// veln-render: cleans recorded files offline with the application's own processor.
#include "render/BatchRun.h"
#include "render/Interrupt.h"
#include "render/PathChecks.h"
#include "render/RawArguments.h"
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
    using namespace veln::render;

    // File names need not be UTF-8; those that are not are parsed as their display text and
    // reached by their bytes afterwards.
    RawArguments raw;
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (raw.add (argv[i]));

    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    auto parsed = parseCommandLine (arguments, workingDirectory);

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

    if (juce::String error; ! raw.resolve (parsed.options, workingDirectory, error))
    {
        printError (error);
        return exitFileError;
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
        report = renderFile (
            options, [&bar] (double fraction) { bar.update (fraction); }, &interrupt::requested());
    }

    for (auto& warning : report.warnings)
        printError ("warning: " + raw.named (warning));

    if (report.exitCode != exitOk)
    {
        printError (raw.named (report.error));
        return report.exitCode;
    }

    std::printf ("%s\n", summaryLine (options, report).toRawUTF8());
    return exitOk;
}
