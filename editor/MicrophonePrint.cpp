#include "editor/MicrophonePrint.h"

#include "editor/CommandRunner.h"

#include "engine/PrintHandoff.h"
#include "base/SafeFiles.h"
#include "processor/VelnProcessor.h"

#include <algorithm>
#include <limits>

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
// The queries are short; switching on waits for the microphone's device to appear.
constexpr int queryTimeoutMs = 5000;
constexpr int commandTimeoutMs = 20000;

struct ToolState
{
    bool enabled = false;
    juce::String source;
    juce::StringArray names, descriptions;
};

// What the program knows of the tool, from its last answers (message thread only). The menu is
// built from it at once and the tool asked again in the background.
struct Knowledge
{
    juce::File tool;       // who answered
    bool answered = false; // a state is known
    juce::String failure;  // the last query's failure, when it failed
    bool asking = false;   // a query waits or runs
    juce::String changing; // what a command waiting or running does ("switching on", ...)
    ToolState state;
};

Knowledge& known()
{
    static Knowledge knowledge;
    return knowledge;
}

// What the menu showed, so its result can be read back: the devices in their menu order.
ToolState& shownState()
{
    static ToolState state;
    return state;
}

// Gone at shutdown, with what it runs (see CommandRunner).
struct Runner final : public juce::DeletedAtShutdown
{
    ~Runner() override { instance = nullptr; }
    CommandRunner commands;
    static Runner* instance;
};

Runner* Runner::instance = nullptr;

CommandRunner& runner()
{
    if (Runner::instance == nullptr)
        Runner::instance = new Runner();

    return Runner::instance->commands;
}

// Runs the tool on the runner's thread (one call at a time); done gets the result on the
// message thread, unless the runner went first.
void runTool (juce::StringArray arguments, int timeoutMs, std::function<void (const CommandResult&)> done)
{
    arguments.insert (0, findTool().getFullPathName());
    runner().post (std::move (arguments), timeoutMs, true, std::move (done));
}

juce::String describeFailure (const CommandResult& result)
{
    if (! result.started)
        return "voq-veln-mic could not be started.";

    if (! result.finished)
        return "voq-veln-mic did not answer in time.";

    return result.output.trim().isNotEmpty() ? result.output.trim() : juce::String ("voq-veln-mic failed.");
}

// A failed command says what the tool said; either way the state is asked for again and shows
// in the menu's ticks.
void commandDone (const CommandResult& result)
{
    known().changing = {};

    if (! result.succeeded())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "VOQ-VELN microphone", describeFailure (result));

    refreshState();
}

void runCommandOfTool (juce::StringArray arguments, const juce::String& changing)
{
    known().changing = changing;
    runTool (std::move (arguments), commandTimeoutMs, commandDone);
}

// Follows one window: every 50 ms it compares the processor's parameter values with those it
// sent last and, when one changed, sends the difference with `voq-veln-mic set`, one call at a
// time. It polls instead of listening so it holds nothing of the processor's: the editor it
// watches goes before the processor does, and once the editor is gone it stops.
class Follower final : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    Follower (VelnProcessor& p, juce::AudioProcessorEditor* e) : processor (p), editor (e)
    {
        for (const char* id : ParamIds::all)
            if (! paramtable::sameText (id, ParamIds::listen))
                if (auto* value = processor.parameters.getRawParameterValue (id))
                    watched.push_back (value);

        lastValues.assign (watched.size(), std::numeric_limits<float>::quiet_NaN());
        startTimer (50);
    }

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

        if (sending || ! valuesChanged())
            return;

        const auto now = settingsArguments (processor);
        juce::StringArray changed ("set");

        for (const auto& argument : now)
            if (! lastSent.contains (argument))
                changed.add (argument);

        lastSent = now;

        if (changed.size() == 1)
            return; // moved within the sent precision

        sending = true;
        runTool (changed, queryTimeoutMs, [self = juce::WeakReference<Follower> (this)] (const CommandResult&) {
            if (auto* follower = self.get())
                follower->sending = false;
        });
    }

    // Reads the values themselves: the texts are made only when one of them moved.
    bool valuesChanged()
    {
        bool changed = false;

        for (size_t i = 0; i < watched.size(); ++i)
        {
            const auto value = watched[i]->load();

            if (! (value == lastValues[i]))
            {
                lastValues[i] = value;
                changed = true;
            }
        }

        return changed;
    }

    VelnProcessor& processor;
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor;
    std::vector<std::atomic<float>*> watched;
    std::vector<float> lastValues;
    juce::StringArray lastSent;
    bool sending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Follower)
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

void refreshState()
{
    auto& k = known();
    const auto tool = findTool();

    if (tool != k.tool)
        k = Knowledge { tool }; // another tool (or none): nothing it said is known

    if (! tool.existsAsFile() || k.asking)
        return;

    k.asking = true;
    runTool ({ "state" }, queryTimeoutMs, [tool] (const CommandResult& result) {
        auto& now = known();

        if (now.tool != tool)
            return;

        if (! result.succeeded())
        {
            now.asking = false;
            now.failure = describeFailure (result);
            return;
        }

        ToolState state;

        for (const auto& line : juce::StringArray::fromLines (result.output))
        {
            if (line == "enabled=1")
                state.enabled = true;
            else if (line.startsWith ("source="))
                state.source = line.fromFirstOccurrenceOf ("=", false, false);
        }

        // The devices next; the state counts as known once they are there too.
        runTool ({ "sources" }, queryTimeoutMs, [tool, state] (const CommandResult& listed) mutable {
            auto& then = known();

            if (then.tool != tool)
                return;

            for (const auto& line : juce::StringArray::fromLines (listed.succeeded() ? listed.output : juce::String()))
            {
                if (line.containsChar ('\t') && state.names.size() < 64)
                {
                    state.names.add (line.upToFirstOccurrenceOf ("\t", false, false));
                    state.descriptions.add (line.fromFirstOccurrenceOf ("\t", false, false));
                }
            }

            then.asking = false;
            then.answered = true;
            then.failure = {};
            then.state = state;
        });
    });
}

bool isAsking()
{
    return Runner::instance != nullptr && Runner::instance->commands.pending() > 0;
}

void addMenuSection (juce::PopupMenu& menu, VelnProcessor& processor)
{
    refreshState();
    const auto& k = known();
    const bool found = k.tool.existsAsFile();
    const bool ready = found && k.answered && k.changing.isEmpty();
    auto& state = shownState();
    state = k.answered ? k.state : ToolState {};

    const auto switchText = [&]() -> juce::String {
        if (! found)
            return "System microphone (voq-veln-mic is not installed)";

        if (k.changing.isNotEmpty())
            return "System microphone: " + k.changing + "...";

        if (k.answered)
            return "VOQ-VELN microphone for every program";

        return k.failure.isNotEmpty() ? "System microphone (voq-veln-mic: " + k.failure.upToFirstOccurrenceOf ("\n", false, false) + ")"
                                      : juce::String ("System microphone (asking voq-veln-mic...)");
    }();

    menu.addSectionHeader ("SYSTEM MICROPHONE");
    menu.addItem (switchItem, switchText, ready, k.answered && state.enabled);

    juce::PopupMenu devices;
    devices.addItem (deviceBase, "The desktop's default", ready, k.answered && state.source.isEmpty());

    for (int i = 0; i < state.names.size(); ++i)
        devices.addItem (deviceBase + 1 + i, state.descriptions[i].isNotEmpty() ? state.descriptions[i] : state.names[i], ready,
                         state.names[i] == state.source);

    if (state.source.isNotEmpty() && ! state.names.contains (state.source))
        devices.addItem (deviceBase + 1 + state.names.size(), state.source + " (not connected)", false, true);

    menu.addSubMenu ("Microphone", devices, ready);
    menu.addItem (followItem, "Follow this window's settings", found && processor.getActiveEditor() != nullptr, isFollowing());
}

bool handleMenuResult (VelnProcessor& processor, int result)
{
    const auto& state = shownState();

    if (result == switchItem)
    {
        runCommandOfTool ({ state.enabled ? "disable" : "enable" }, state.enabled ? "switching off" : "switching on");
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
        runCommandOfTool ({ "source", name }, "changing its device");
        return true;
    }

    return false;
}
} // namespace systemmic
