// Writes the voq-veln-mic tool's two tables at build time: the parameters (ID, kind, range,
// default, unit, choices) from the parameter table, and the factory presets as the values every
// parameter has after the application's processor applied each one, so the tool's `preset`
// sets exactly what choosing the preset in the window sets. A build tool only: the plug-ins
// never link the processor.
//
//   veln-mic-tables <parameters file> <presets file>
#include "processor/VelnProcessor.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
std::string number (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", (double) value);
    return text;
}

const char* kindName (paramtable::Kind kind)
{
    switch (kind)
    {
        case paramtable::Kind::toggle:
            return "toggle";
        case paramtable::Kind::choice:
            return "choice";
        case paramtable::Kind::continuous:
            break;
    }

    return "continuous";
}

const char* unitName (paramtable::Unit unit)
{
    switch (unit)
    {
        case paramtable::Unit::decibels:
            return "dB";
        case paramtable::Unit::percent:
            return "%";
        case paramtable::Unit::none:
            break;
    }

    return "-";
}

std::string parameterTable()
{
    std::ostringstream out;
    out << "# id kind minimum maximum default step unit [choices]\n";

    for (const auto& d : paramtable::definitions)
    {
        out << d.id << ' ' << kindName (d.kind) << ' ' << number (d.minimum) << ' ' << number (d.maximum) << ' '
            << number (d.defaultValue) << ' ' << number (d.step) << ' ' << unitName (d.unit);

        for (int c = 0; c < d.numChoices; ++c)
            out << ' ' << d.choices[c];

        out << '\n';
    }

    return out.str();
}

// Listen (what the preset leaves alone) is not written: `preset` keeps it as it is.
std::string presetTable()
{
    VelnProcessor processor;
    const auto presets = makeFactoryPresets();
    std::ostringstream out;
    out << "# name<TAB>id=value ...\n";

    for (int i = 0; i < (int) presets.size(); ++i)
    {
        processor.presets.applyFactoryPreset (i);
        out << presets[(size_t) i].name.toStdString() << '\t';

        for (int p = 0; p < ParamIds::count; ++p)
        {
            const char* id = ParamIds::all[p];

            if (paramtable::sameText (id, ParamIds::listen))
                continue;

            const auto* value = processor.parameters.getRawParameterValue (id);
            out << (p == 0 ? "" : " ") << id << '=' << number (value != nullptr ? value->load() : 0.0f);
        }

        out << '\n';
    }

    return out.str();
}

bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();

    if (! file)
    {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " <parameters file> <presets file>\n";
        return 2;
    }

    // The processor's parameter tree expects a message thread; no window is opened.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return writeFile (argv[1], parameterTable()) && writeFile (argv[2], presetTable()) ? 0 : 1;
}
