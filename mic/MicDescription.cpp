// Writes the microphone bundle's manifest.ttl and VOQ-VELN-Mic.ttl at build time from the
// parameter table and the port layout, so ranges, defaults and units are never copied by hand.
#include "mic/MicPorts.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
// Six significant digits, with ".0" added to whole numbers so that Turtle reads a decimal and not
// an integer: 12 becomes 12.0, while 0.5 and 1e-05 stay as they are. The PipeWire control values
// go through here too.
std::string number (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", (double) value);
    std::string s (text);
    return s.find_first_of (".e") == std::string::npos ? s + ".0" : s;
}

// Makes a Turtle string literal, putting a backslash before each quote and backslash. Other
// characters pass unchanged, so the text must stay on one line: a short Turtle literal cannot hold
// a raw line break.
std::string quoted (const std::string& text)
{
    std::string out = "\"";

    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';

        out += c;
    }

    return out + "\"";
}

// The names rely on the units prefix declared in prefixes. Null means the port gets no unit line
// at all; a new unit needs a case here, or its ports go out without one.
const char* unitUri (paramtable::Unit unit)
{
    switch (unit)
    {
        case paramtable::Unit::decibels:
            return "units:db";
        case paramtable::Unit::percent:
            return "units:pc";
        case paramtable::Unit::none:
            break;
    }

    return nullptr;
}

// Ends with a comma, not a full stop, so another port must follow in the same lv2:port list.
// writePlugin ensures that by writing the latency port after the parameters.
void writeParameterPort (std::ostream& out, uint32_t index, const paramtable::Definition& d)
{
    out << "    [\n"
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted (d.id) << " ;\n"
        << "        lv2:name " << quoted (d.name) << " ;\n"
        << "        lv2:default " << number (d.defaultValue) << " ;\n"
        << "        lv2:minimum " << number (d.minimum) << " ;\n"
        << "        lv2:maximum " << number (d.maximum) << " ;\n";

    if (const char* unit = unitUri (d.unit))
        out << "        units:unit " << unit << " ;\n";

    switch (d.kind)
    {
        case paramtable::Kind::continuous:
            // Counts the points of the range with both ends included; the extra 0.5 turns the
            // truncating cast into rounding, so a division landing just under a whole number loses
            // no step. A range of 0 to 1 in steps of 0.1 gives 10 + 1.5 = 11.5, hence 11. The step
            // must not be zero.
            out << "        pprops:rangeSteps " << (int) ((d.maximum - d.minimum) / d.step + 1.5f) << " ;\n";
            break;

        case paramtable::Kind::toggle:
            out << "        lv2:portProperty lv2:toggled , lv2:integer ;\n";
            break;

        case paramtable::Kind::choice:
            out << "        lv2:portProperty lv2:enumeration , lv2:integer ;\n";

            // A choice's value is its position in the table, so reordering the choices changes
            // what a stored value selects.
            for (int c = 0; c < d.numChoices; ++c)
                out << "        lv2:scalePoint [ rdfs:label " << quoted (d.choices[c]) << " ; rdf:value " << c << " ] ;\n";
            break;
    }

    out << "    ] ,\n";
}

// Leaves the separator to the caller, which knows whether another port follows or the plug-in's
// description ends here.
void writeAudioPort (std::ostream& out, uint32_t index, bool isInput, const char* symbol, const std::string& name)
{
    out << "    [\n"
        << "        a lv2:" << (isInput ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted (symbol) << " ;\n"
        << "        lv2:name " << quoted (name) << " ;\n"
        << "    ]";
}

// Writes one plug-in as a single Turtle statement: parameters, latency, inputs, then outputs, all
// in one comma-separated port list. The indices come from micports, which the text must agree
// with, since a host connects ports by these numbers.
void writePlugin (std::ostream& out, const micports::Variant& v)
{
    out << "<" << v.uri << ">\n"
        << "    a lv2:Plugin , lv2:UtilityPlugin , doap:Project ;\n"
        << "    doap:name " << quoted (v.name) << " ;\n"
        << "    doap:maintainer [ a foaf:Person ; foaf:name \"ROLVE\" ] ;\n"
        << "    rdfs:comment \"Voice noise suppressor for a microphone, with control ports only.\" ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , log:log , work:schedule ;\n"
        << "    lv2:extensionData state:interface , work:interface ;\n"
        << "    lv2:port\n";

    // The port index follows the table order, so inserting a definition in the middle shifts the
    // index of every parameter after it.
    for (int i = 0; i < ParamIds::count; ++i)
        writeParameterPort (out, micports::firstParameter + (uint32_t) i, paramtable::definitions[i]);

    // Written out by hand because this port is an output and has no entry in the parameter table.
    // The designation and the reportsLatency property tell the host to read its delay compensation
    // from here.
    out << "    [\n"
        << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << micports::latency << " ;\n"
        << "        lv2:symbol \"latency\" ;\n"
        << "        lv2:name \"Latency\" ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 4096 ;\n"
        << "        units:unit units:frame ;\n"
        << "    ] ,\n";

    for (int c = 0; c < v.channels; ++c)
    {
        writeAudioPort (out, micports::input (c), true, v.inputSymbols[c], std::string ("Input") + v.channelNames[c]);
        // Always a comma, even after the last input, because the outputs come next.
        out << " ,\n";
    }

    for (int c = 0; c < v.channels; ++c)
    {
        writeAudioPort (out, micports::output (v, c), false, v.outputSymbols[c], std::string ("Output") + v.channelNames[c]);
        // Only the last output closes the statement. With two channels, output 0 is followed by a
        // comma and output 1 by the full stop.
        out << (c + 1 < v.channels ? " ,\n" : " .\n\n");
    }
}

// Every prefix used by the writers above must be declared here, or a Turtle parser rejects the
// whole description. The manifest is a separate document and declares its own.
const char* prefixes =
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log:    <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work:   <http://lv2plug.in/ns/ext/worker#> .\n\n";

// The PipeWire drop-in: a filter-chain from the default source through the mono plug-in to a
// virtual source, with every parameter at its default so users see what they can set.
std::string pipewireDropIn()
{
    // The graph text below fixes one channel at position MONO, so the first variant has to remain
    // the mono one.
    const auto& v = micports::variants[0];
    std::ostringstream out;

    out << "# VOQ-VELN microphone inside the PipeWire daemon. The usual way is `voq-veln-mic enable`, which\n"
           "# runs it as its own PipeWire client instead; this file is for those who want it loaded by the\n"
           "# daemon: link it into ~/.config/pipewire/pipewire.conf.d/ and restart PipeWire. `nofail`\n"
           "# keeps the daemon starting when the bundle is missing or fails to load (the microphone is\n"
           "# then absent). Edit the control values below to change a parameter.\n"
           "context.modules = [\n"
           "    {   name = libpipewire-module-filter-chain\n"
           "        flags = [ nofail ]\n"
           "        args = {\n"
           "            node.description = \"VOQ-VELN microphone\"\n"
           "            media.name       = \"VOQ-VELN microphone\"\n"
           "            filter.graph = {\n"
           "                nodes = [\n"
           "                    {\n"
           "                        type   = lv2\n"
           "                        name   = veln\n"
           "                        plugin = \""
        << v.uri << "\"\n"
                    "                        control = {\n";

    for (const auto& d : paramtable::definitions)
    {
        // The control key is the same id that writeParameterPort emits as the port's symbol, which
        // is how the filter-chain finds the port.
        out << "                            \"" << d.id << "\" = " << number (d.defaultValue);
        // The trailing remark starts as the plain range and is then replaced or extended by kind
        // and unit. A decibel parameter from -60 to 0 would read "-60.0 .. 0.0 dB"; a choice lists
        // each number with its label instead.
        std::string range = "   # " + number (d.minimum) + " .. " + number (d.maximum);

        if (d.kind == paramtable::Kind::toggle)
            range = "   # 0 off, 1 on";
        else if (d.kind == paramtable::Kind::choice)
        {
            range = "   #";

            for (int c = 0; c < d.numChoices; ++c)
                range += " " + std::to_string (c) + " " + d.choices[c];
        }
        else if (d.unit == paramtable::Unit::decibels)
            range += " dB";
        else if (d.unit == paramtable::Unit::percent)
            range += " %";

        out << range << "\n";
    }

    // The two sides differ on purpose: the passive capture side does not keep the real source
    // running by itself, and the Audio/Source class makes the playback side appear to applications
    // as a microphone.
    out << "                        }\n"
           "                    }\n"
           "                ]\n"
           "            }\n"
           "            audio.channels = 1\n"
           "            audio.position = [ MONO ]\n"
           "            capture.props = {\n"
           "                node.name    = \"capture.voq_veln_mic\"\n"
           "                node.passive = true\n"
           "            }\n"
           "            playback.props = {\n"
           "                node.name        = \"voq_veln_mic\"\n"
           "                node.description = \"VOQ-VELN microphone\"\n"
           "                media.class      = Audio/Source\n"
           "            }\n"
           "        }\n"
           "    }\n"
           "]\n";

    return out.str();
}

bool writeFile (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closed before the check so that errors from the final flush, such as a full disk, are seen
    // as well. A failed open also ends up here, since the stream then stays in its failed state.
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
        std::cerr << "usage: " << argv[0] << " <bundle folder> <pipewire drop-in>\n";
        return 2;
    }

    // The folder must already exist, because opening a file for writing does not create
    // directories.
    const std::string folder = argv[1];
    std::ostringstream manifest, description;

    manifest << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
             << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";

    description << prefixes;

    // One pass fills both texts, so the manifest and the description list the same plug-ins. The
    // seeAlso name has to match the file name written at the end, or a host will not find the
    // ports.
    for (const auto& v : micports::variants)
    {
        manifest << "<" << v.uri << ">\n"
                 << "    a lv2:Plugin ;\n"
                 << "    lv2:binary <" << v.binaryName << "> ;\n"
                 << "    rdfs:seeAlso <VOQ-VELN-Mic.ttl> .\n\n";
        writePlugin (description, v);
    }

    // Stops at the first file that cannot be written and returns 1, so the build step fails; files
    // written before it stay in place.
    return writeFile (folder + "/manifest.ttl", manifest.str())
                   && writeFile (folder + "/VOQ-VELN-Mic.ttl", description.str())
                   && writeFile (argv[2], pipewireDropIn())
               ? 0
               : 1;
}
