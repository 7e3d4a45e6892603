// veln-validate: loads a VOQ-VELN VST3 or LV2 bundle as a host would and checks it.
//   veln-validate <bundle> [--check <name>]... [--list]
// Prints one block per check and exits with 0 only when every check passed, 1 when one failed,
// 2 on wrong usage or for a bundle of other plug-ins (the microphone's), which it does not check.
#include "tools/validator/Check.h"

#include <X11/Xlib.h>

#include <iostream>

namespace
{
// Without a JUCEApplication, Xlib's default handler would end the process on harmless errors
// (a bare Xvfb has no window manager, so some window properties are refused).
int ignoreXError (Display*, XErrorEvent*) { return 0; }

void print (const juce::String& text)
{
    std::cout << text.toRawUTF8() << std::endl;
}

int usage()
{
    print ("usage: veln-validate <bundle.vst3|bundle.lv2> [--check <name>]...");
    juce::String names;
    for (const auto& check : validator::allChecks())
        print (juce::String ("  ") + check.name + ": " + check.description);
    return 2;
}
}

int main (int argc, char* argv[])
{
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;

    juce::File bundle;
    juce::StringArray wanted;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (juce::CharPointer_UTF8 (argv[i]));

        if (arg == "--check" && i + 1 < argc)
            wanted.add (juce::CharPointer_UTF8 (argv[++i]));
        else if (arg.startsWith ("-") || bundle != juce::File())
            return usage();
        else
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    if (bundle == juce::File())
        return usage();

    for (const auto& name : wanted)
    {
        const auto& checks = validator::allChecks();
        if (std::none_of (checks.begin(), checks.end(), [&] (const auto& c) { return name == c.name; }))
        {
            print ("unknown check: " + name);
            return usage();
        }
    }

    validator::PluginHost host (bundle);

    if (host.isNotForThisHost())
    {
        print ("NOT CHECKED: " + host.error());
        return 2;
    }

    if (host.error().isNotEmpty())
    {
        print ("FAIL load: " + host.error());
        return 1;
    }

    print ("bundle " + bundle.getFullPathName() + ": " + host.description().name + " "
           + host.description().version + " (" + host.description().pluginFormatName + ", "
           + host.description().fileOrIdentifier + ")");

    int failures = 0;

    for (const auto& check : validator::allChecks())
    {
        if (! wanted.isEmpty() && ! wanted.contains (check.name))
            continue;

        const auto result = check.run (host);
        print (juce::String (result.passed ? "PASS " : "FAIL ") + check.name + ": " + check.description);

        for (const auto& line : result.lines)
            print ("    " + line);

        failures += result.passed ? 0 : 1;
    }

    print (failures == 0 ? "all checks passed" : juce::String (failures) + " check(s) failed");
    return failures == 0 ? 0 : 1;
}
