#include "editor/MicrophonePrint.h"

#include "engine/PrintHandoff.h"
#include "base/SafeFiles.h"
#include "processor/VelnProcessor.h"

#include <algorithm>
#include <thread>

juce::File microphonePrintFile()
{
    const auto path = printhandoff::defaultPath();
    return path.empty() ? juce::File() : juce::File (juce::String (path));
}

bool handPrintToMicrophone (VelnProcessor& processor, juce::String& error)
{
    noiseprint::Points points {};

    if (! processor.engine.copyPrint (points))
    {
        error = "There is no learned noise print to hand over. Learn the noise first.";
        return false;
    }

    const auto file = microphonePrintFile();

    if (file == juce::File())
    {
        error = "There is no home folder to keep the noise print in.";
        return false;
    }

    if (! file.getParentDirectory().createDirectory())
    {
        error = "The folder " + file.getParentDirectory().getFullPathName() + " cannot be made.";
        return false;
    }

    const auto text = printhandoff::encode (points, processor.presets.currentName().toStdString());

    juce::String writeError;

    // Atomic, so the microphone, reading at any moment, sees the old file or the new one.
    if (! writeFileAtomically (file, text.data(), text.size(), writeError))
    {
        error = file.getFullPathName() + " " + writeError;
        return false;
    }

    return true;
}

bool printToHandOver (VelnProcessor& processor)
{
    noiseprint::Points points;
    const auto& engine = processor.engine;
    return (engine.hasPrint() && ! engine.clearPrintPending()) || engine.copyPrint (points);
}

namespace systemmic
{
namespace
{
// What the menu showed, so its result can be read back: the devices in their menu order.
struct ToolState
{
    bool enabled = false;
    juce::String source;
    juce::StringArray names, descriptions;
};

ToolState& shownState()
{
    static ToolState state;
    return state;
}

// Runs the tool and waits (the menu's short queries); false when it failed or did not end.
bool runTool (const juce::StringArray& arguments, juce::String& output, int timeoutMs = 3000)
{
    const auto tool = findTool();

    if (! tool.existsAsFile())
        return false;

    juce::ChildProcess process;
    juce::StringArray command (tool.getFullPathName());
    command.addArray (arguments);

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return false;

    output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (timeoutMs) && process.getExitCode() == 0;
}

// Runs the tool on a thread of its own (enable waits for the device to appear); then, on the
// message thread, done gets whether it succeeded and what it printed, stdout and stderr.
void runToolInBackground (juce::StringArray arguments, std::function<void (bool, juce::String)> done)
{
    const auto tool = findTool();

    std::thread ([tool, arguments, done = std::move (done)] {
        juce::ChildProcess process;
        juce::StringArray command (tool.getFullPathName());
        command.addArray (arguments);
        bool ok = false;
        juce::String output;

        if (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            output = process.readAllProcessOutput();
            ok = process.waitForProcessToFinish (20000) && process.getExitCode() == 0;
        }
        else
        {
            output = "voq-veln-mic could not be started.";
        }

        juce::MessageManager::callAsync ([done, ok, output] { if (done) done (ok, output.trim()); });
    }).detach();
}

// Success shows in the menu's ticks; a failure says what the tool said.
void showFailure (bool ok, const juce::String& output)
{
    if (! ok)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "VOQ-VELN microphone",
                                                output.isEmpty() ? juce::String ("voq-veln-mic failed.") : output);
}

// Follows one window: every 50 ms it compares the processor's parameters with what it sent last
// and sends the difference with `voq-veln-mic set`, one call at a time. It polls instead of
// listening so it holds nothing of the processor's: the editor it watches goes before the
// processor does, and once the editor is gone it stops.
class Follower final : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    Follower (VelnProcessor& p, juce::AudioProcessorEditor* e) : processor (p), editor (e) { startTimer (50); }
    ~Follower() override
    {
        if (current == this)
            current = nullptr;
    }

    static Follower* current;

private:
    void timerCallback() override
    {
        if (editor == nullptr)
        {
            stopTimer();
            delete this;
            return;
        }

        if (sending)
            return;

        const auto now = settingsArguments (processor);

        if (now == lastSent)
            return;

        juce::StringArray changed ("set");

        for (const auto& argument : now)
            if (! lastSent.contains (argument))
                changed.add (argument);

        lastSent = now;
        sending = true;
        juce::Component::SafePointer<juce::AudioProcessorEditor> watched (editor);
        runToolInBackground (changed, [this, watched] (bool, juce::String) {
            // The follower lives while its editor does (it deletes itself only from its timer
            // after the editor went), so the editor tells that this is still there.
            if (watched != nullptr && current == this)
                sending = false;
        });
    }

    VelnProcessor& processor;
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor;
    juce::StringArray lastSent;
    bool sending = false;
};

Follower* Follower::current = nullptr;
} // namespace

juce::File findTool()
{
    if (const char* named = std::getenv ("VOQ_VELN_MIC_TOOL"))
        return juce::File::isAbsolutePath (named) ? juce::File (named) : juce::File();

    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("voq-veln-mic");

    if (beside.existsAsFile())
        return beside;

    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File::isAbsolutePath (folder))
            if (const auto candidate = juce::File (folder).getChildFile ("voq-veln-mic"); candidate.existsAsFile())
                return candidate;

    return {};
}

juce::StringArray settingsArguments (VelnProcessor& processor)
{
    juce::StringArray arguments;

    for (const char* id : ParamIds::all)
    {
        if (paramtable::sameText (id, ParamIds::listen))
            continue;

        const auto& d = paramtable::definitions[paramtable::indexOf (id)];

        if (const auto* value = processor.parameters.getRawParameterValue (id))
            arguments.add (juce::String (id) + "="
                           + (d.kind == paramtable::Kind::continuous ? juce::String (value->load(), 1)
                                                                     : juce::String (juce::roundToInt (value->load()))));
    }

    return arguments;
}

bool isFollowing()
{
    return Follower::current != nullptr;
}

void addMenuSection (juce::PopupMenu& menu, VelnProcessor& processor)
{
    auto& state = shownState();
    state = {};
    juce::String output;
    const bool found = runTool ({ "state" }, output);

    if (found)
    {
        for (const auto& line : juce::StringArray::fromLines (output))
        {
            if (line == "enabled=1")
                state.enabled = true;
            else if (line.startsWith ("source="))
                state.source = line.fromFirstOccurrenceOf ("=", false, false);
        }

        if (runTool ({ "sources" }, output))
        {
            for (const auto& line : juce::StringArray::fromLines (output))
            {
                if (line.containsChar ('\t') && state.names.size() < 64)
                {
                    state.names.add (line.upToFirstOccurrenceOf ("\t", false, false));
                    state.descriptions.add (line.fromFirstOccurrenceOf ("\t", false, false));
                }
            }
        }
    }

    menu.addSectionHeader ("SYSTEM MICROPHONE");
    menu.addItem (switchItem, found ? "System microphone: on" : "System microphone (voq-veln-mic is not installed)",
                  found, state.enabled);

    juce::PopupMenu devices;
    devices.addItem (deviceBase, "The desktop's default", found, state.source.isEmpty());

    for (int i = 0; i < state.names.size(); ++i)
        devices.addItem (deviceBase + 1 + i, state.descriptions[i].isNotEmpty() ? state.descriptions[i] : state.names[i],
                         true, state.names[i] == state.source);

    if (state.source.isNotEmpty() && ! state.names.contains (state.source))
        devices.addItem (deviceBase + 1 + state.names.size(), state.source + " (not connected)", false, true);

    menu.addSubMenu ("Microphone", devices, found);
    menu.addItem (followItem, "Follow this window's settings", found && processor.getActiveEditor() != nullptr,
                  isFollowing());
}

bool handleMenuResult (VelnProcessor& processor, int result)
{
    const auto& state = shownState();

    if (result == switchItem)
    {
        runToolInBackground ({ state.enabled ? "disable" : "enable" }, showFailure);
        return true;
    }

    if (result == followItem)
    {
        if (isFollowing())
        {
            delete Follower::current;
        }
        else if (auto* editor = processor.getActiveEditor())
        {
            Follower::current = new Follower (processor, editor);
        }

        return true;
    }

    if (result >= deviceBase && result <= deviceBase + state.names.size())
    {
        const auto name = result == deviceBase ? juce::String ("default") : state.names[result - deviceBase - 1];
        runToolInBackground ({ "source", name }, showFailure);
        return true;
    }

    return false;
}
} // namespace systemmic
