/*
 * Builds the options menu from the processor's present state and carries out the item chosen from
 * it. buildOptionsMenu reads the quality, print and undo state afresh on each call, so the menu is
 * a snapshot: its ticks and greyed items do not follow changes made while it is open. The chosen
 * ID goes to handleOptionsMenuResult, which passes an ID it does not list on to systemmic. Both
 * functions share the IDs of OptionsMenuIds, which must stay clear of systemmic's 8, 9 and 100
 * upwards.
 */
#include "editor/OptionsMenu.h"

#include "editor/AudioInputStatus.h"

#include "editor/MicrophonePrint.h"
#include "processor/ParameterLayout.h"
#include "processor/VelnProcessor.h"

namespace
{
constexpr bool isHttpsAddress (const char* text)
{
    const char prefix[] = "https://";

    for (int i = 0; prefix[i] != 0; ++i)
        if (text[i] != prefix[i])
            return false;

    return text[8] != 0;
}

static_assert (isHttpsAddress (VELN_WEBSITE_URL), "VELN_WEBSITE_URL must be an https address");

// A missing quality parameter counts as 0, which the menu shows as LIVE.
float qualityValue (VelnProcessor& processor)
{
    if (auto* raw = processor.parameters.getRawParameterValue (ParamIds::quality))
        return raw->load();

    return 0.0f;
}
} // namespace

juce::String websiteUrl()
{
    return VELN_WEBSITE_URL;
}

// Derived from websiteUrl, so the host shown and the page opened cannot differ.
juce::String websiteHost()
{
    return juce::URL (websiteUrl()).getDomain();
}

bool undoLastChange (VelnProcessor& processor, bool redo)
{
    // The tree takes parameter changes on its own timer: a gesture just made joins its step now.
    processor.parameters.copyState();
    // The undo manager is stepped only while undoLock is held; the flush above is done before the
    // lock is taken.
    const juce::ScopedLock lock (processor.presets.undoLock);
    return redo ? processor.undoManager.redo() : processor.undoManager.undo();
}

juce::PopupMenu buildOptionsMenu (VelnProcessor& processor)
{
    // Read once for both items, so exactly one of them is ticked; a value of 0.5 itself counts as
    // LIVE.
    const bool studio = qualityValue (processor) > 0.5f;

    juce::PopupMenu menu;
    menu.addSectionHeader ("LATENCY");
    menu.addItem (OptionsMenuIds::live, "LIVE  (low latency, for recording)", true, ! studio);
    menu.addItem (OptionsMenuIds::studio, "STUDIO  (best quality, for mixing)", true, studio);
    menu.addSeparator();
    // A print restored from a saved state counts before any audio has run.
    menu.addItem (OptionsMenuIds::clearPrint, "Clear learned noise print", printToHandOver (processor), false);
    menu.addItem (OptionsMenuIds::microphonePrint, "Use this noise print for the system microphone",
                  printToHandOver (processor), false);
    menu.addSeparator();
    menu.addItem (OptionsMenuIds::website, "Visit " + websiteHost(), true, false);
    menu.addSeparator();

    // The same flush as in undoLastChange: without it a change made just before opening the menu
    // would not count yet, and Undo could show greyed.
    processor.parameters.copyState();
    juce::PopupMenu::Item undo ("Undo"), redo ("Redo");
    undo.setID (OptionsMenuIds::undo).setEnabled (processor.undoManager.canUndo());
    redo.setID (OptionsMenuIds::redo).setEnabled (processor.undoManager.canRedo());
    undo.shortcutKeyDescription = "Ctrl+Z";
    redo.shortcutKeyDescription = "Ctrl+Shift+Z";
    menu.addItem (std::move (undo));
    menu.addItem (std::move (redo));
    systemmic::addMenuSection (menu, processor);

    // One menu for the keyboard: the wrapper's title bar items, where there is a wrapper.
    if (AudioInputStatus::current() != nullptr)
    {
        menu.addSectionHeader ("APPLICATION");
        menu.addItem (OptionsMenuIds::audioSettings, "Audio settings...");
        menu.addItem (OptionsMenuIds::saveState, "Save current state...");
        menu.addItem (OptionsMenuIds::loadState, "Load a saved state...");
        menu.addItem (OptionsMenuIds::resetState, "Reset to default state...");
    }

    return menu;
}

void handleOptionsMenuResult (VelnProcessor& processor, int result)
{
    switch (result)
    {
        case OptionsMenuIds::undo:
        case OptionsMenuIds::redo:
            undoLastChange (processor, result == OptionsMenuIds::redo);
            break;

        case OptionsMenuIds::live:
        case OptionsMenuIds::studio:
            if (auto* quality = processor.parameters.getParameter (ParamIds::quality))
            {
                // The value is normalised: 1 is STUDIO, 0 is LIVE. The gesture pair lets a host
                // record the choice as one complete touch.
                quality->beginChangeGesture();
                quality->setValueNotifyingHost (result == OptionsMenuIds::studio ? 1.0f : 0.0f);
                quality->endChangeGesture();
            }
            break;

        case OptionsMenuIds::clearPrint:
            processor.engine.clearPrint();
            break;

        case OptionsMenuIds::microphonePrint:
        {
            juce::String error;

            if (handPrintToMicrophone (processor, error))
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "VOQ-VELN microphone",
                                                        "The system microphone uses this noise print: a running one takes it within a second, "
                                                        "otherwise it is used from when the microphone is switched on. With \"voq-veln-mic set "
                                                        "auto=0\" it keeps to the print instead of following the noise.");
            else
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "VOQ-VELN microphone", error);
            break;
        }

        case OptionsMenuIds::audioSettings:
        case OptionsMenuIds::saveState:
        case OptionsMenuIds::loadState:
        case OptionsMenuIds::resetState:
            if (auto* status = AudioInputStatus::current())
            {
                using Action = AudioInputStatus::ProgramAction;
                // Must keep the order of the IDs 20 to 23, since the distance from audioSettings
                // is the index: loadState, 22, picks actions[2].
                const Action actions[] = { Action::audioSettings, Action::saveState, Action::loadState, Action::reset };
                status->runProgramAction (actions[result - OptionsMenuIds::audioSettings]);
            }
            break;

        case OptionsMenuIds::website:
            juce::URL (websiteUrl()).launchInDefaultBrowser();
            break;

        // A dismissed menu (0) also ends here; handleMenuResult answers false to an ID that is not
        // its own.
        default:
            systemmic::handleMenuResult (processor, result);
            break;
    }
}
