// The application class for JUCE's standalone wrapper: the stock window and plug-in holder, with
// this program's name, version, settings file options and audio settings dialog.
// The kit's headers come before the wrapper's, which define Component as a macro.
#include "app/AudioSettingsDialog.h"
#include "app/WindowIcon.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

#include <juce_audio_plugin_client/detail/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/detail/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "a11y/AtspiBridge.h"
#include "app/AppSettings.h"
#include "editor/AudioInputStatus.h"
#include "app/QuitSignals.h"
#include "app/SettingsFileCheck.h"
#include "app/SettingsSaver.h"
#include "app/SettingsStore.h"
#include "app/StateFiles.h"
#include "app/WindowManagerHints.h"
#include "app/WindowSystemCheck.h"

#include <VelnResources.h>

#include <cstdio>

namespace
{
void openAudioSettings (juce::StandalonePluginHolder& holder);

/** The stock window, brought back to the editor's proportions when something outside the
    program (a window manager, a tool) gives it other ones: the wrapper's constrainer only acts
    on resizes the window makes itself.
*/
class VelnWindow final : public juce::StandaloneFilterWindow, private juce::AsyncUpdater, private juce::Timer
{
public:
    VelnWindow (const juce::String& title, juce::Colour background, std::unique_ptr<juce::StandalonePluginHolder> holder)
        : juce::StandaloneFilterWindow (title, background, std::move (holder))
    {
        // The editor's limits follow the screen the window is on.
        startTimer (1000);
    }

    ~VelnWindow() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    /** Tells the window manager the window's size limits and the editor's proportions (X11's
        WM_NORMAL_HINTS), unless the same was told last and the framework has not moved the
        window since (each of its moves writes the hints anew with its place and size only). */
    void updateWindowManagerHints (bool afterMove)
    {
        auto* peer = getPeer();
        auto* processor = getAudioProcessor();
        auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;

        if (peer == nullptr || editor == nullptr || editor->getConstrainer() == nullptr || isFullScreen() || isMinimised())
            return;

        const auto hints = veln::sizeHintsFor (getScreenBounds(), getLocalArea (editor, editor->getLocalBounds()),
                                               *editor->getConstrainer(), isResizable(), peer->getPlatformScaleFactor());

        if (hints != lastHints || afterMove)
        {
            lastHints = hints;
            veln::applySizeHints (*peer, hints);
        }
    }

    void resized() override
    {
        // Seen before the wrapper answers: a size that its constrainer would not have given.
        if (auto* c = getConstrainer(); c != nullptr && ! isFullScreen() && ! isMinimised())
        {
            auto fitted = getBounds();
            c->checkBounds (fitted, getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                            false, false, false, false);

            if (fitted != getBounds() && getBounds() != lastForced)
            {
                lastForced = getBounds();
                triggerAsyncUpdate();
            }
        }

        juce::StandaloneFilterWindow::resized();
        updateWindowManagerHints (true);
    }

    void moved() override
    {
        juce::StandaloneFilterWindow::moved();
        updateWindowManagerHints (true);
    }

    void focusGained (FocusChangeType) override
    {
        // The window takes the keyboard focus when it is activated; the keys are for the
        // editor, which hands them to its controls.
        if (auto* processor = getAudioProcessor())
            if (auto* editor = processor->getActiveEditor(); editor != nullptr && editor->isShowing())
                editor->grabKeyboardFocus();
    }

private:
    // The wrapper's options menu with the same items, whose state files go through the program's
    // own reader and writer (app/StateFiles.h) and whose failures are shown.
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        menu.addItem (1, TRANS ("Audio Settings..."));
        menu.addSeparator();
        menu.addItem (2, TRANS ("Save current state..."));
        menu.addItem (3, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (4, TRANS ("Reset to default state"));
        menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (optionChosen, this));
    }

    static void optionChosen (int result, VelnWindow* window)
    {
        if (window == nullptr)
            return;

        switch (result)
        {
            case 1:
                openAudioSettings (*window->pluginHolder);
                break;
            case 2:
                window->chooseStateFile (true);
                break;
            case 3:
                window->chooseStateFile (false);
                break;
            case 4:
                window->askBeforeReset();
                break;
            default:
                break;
        }
    }

public:
    /** The title bar menu's items, asked for from the editor's options menu. */
    void runProgramAction (AudioInputStatus::ProgramAction action)
    {
        optionChosen (1 + (int) action, this); // the menu's IDs, in the enumeration's order
    }

private:
    // A reset also clears the learned noise print, which took two seconds of silence to make.
    void askBeforeReset()
    {
        auto* processor = getAudioProcessor();
        auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
        auto options = juce::MessageBoxOptions::makeOptionsOkCancel (juce::MessageBoxIconType::QuestionIcon, "Reset to default state",
                                                                     "Every setting goes back to its default and the learned noise "
                                                                     "print is cleared. This cannot be undone.",
                                                                     "RESET", "CANCEL", editor);
        // The scoped box goes with the window, so its answer never reaches a window that is gone.
        resetQuestion = juce::AlertWindow::showScopedAsync (options, [this] (int result) {
            if (result == 1)
                resetToDefaultState();
        });
    }

    juce::ScopedMessageBox resetQuestion;

    void chooseStateFile (bool saving)
    {
        auto& holder = *pluginHolder;
        stateChooser = std::make_unique<juce::FileChooser> (saving ? TRANS ("Save current state") : TRANS ("Load a saved state"),
                                                            holder.getLastFile(), juce::String());
        const auto chooserFlags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                               | juce::FileBrowserComponent::warnAboutOverwriting
                                         : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

        stateChooser->launchAsync (chooserFlags, [this, saving] (const juce::FileChooser& chooser) {
            const auto file = chooser.getResult();

            if (file == juce::File() || pluginHolder->processor == nullptr)
                return;

            pluginHolder->setLastFile (chooser);
            juce::String error;
            juce::StringArray warnings;
            auto& processor = *pluginHolder->processor;

            if (saving ? veln::saveStateFile (file, processor, error) : veln::loadStateFile (file, processor, error, &warnings))
            {
                if (! warnings.isEmpty())
                    stateMessage = juce::AlertWindow::showScopedAsync (juce::MessageBoxOptions::makeOptionsOk (
                                                                           juce::MessageBoxIconType::WarningIcon, TRANS ("State loaded in part"),
                                                                           warnings.joinIntoString (".\n") + "."),
                                                                       nullptr);
                return;
            }

            const auto options = juce::MessageBoxOptions::makeOptionsOk (
                juce::MessageBoxIconType::WarningIcon,
                saving ? TRANS ("Error whilst saving") : TRANS ("Error whilst loading"),
                saving ? error : error + ".\nThe current settings are unchanged.");
            stateMessage = juce::AlertWindow::showScopedAsync (options, nullptr);
        });
    }

    void handleAsyncUpdate() override
    {
        auto* peer = getPeer();

        if (peer == nullptr || isFullScreen() || isMinimised())
            return;

        // The wrapper answers a forced size by resizing itself around the constrained editor,
        // but a size set while the native window reports its own does not reach the window;
        // the peer sends only changes, so it is handed a different size first. Each forced
        // size is corrected once, so a window manager that insists is not fought.
        setBoundsConstrained (getBounds());
        const auto wanted = getBounds();
        peer->setBounds (wanted.withHeight (wanted.getHeight() + 1), false);
        peer->setBounds (wanted, false);
    }

    void timerCallback() override { updateWindowManagerHints (false); }

    juce::Rectangle<int> lastForced;
    veln::SizeHints lastHints;
    std::unique_ptr<juce::FileChooser> stateChooser;
    juce::ScopedMessageBox stateMessage;
};

/** The wrapper's holder without the wrapper's own bar over a muted input ("Audio input is muted
    to avoid feedback loop"), which said again what the editor's INPUT MUTED prompt says, and
    whose going made the window 30 px shorter. The holder mutes the input whatever its feedback
    flag says; the flag decides only the bar and the stock settings dialog's mute switch, which
    the program's own dialog has. */
class VelnPluginHolder final : public juce::StandalonePluginHolder
{
public:
    explicit VelnPluginHolder (juce::PropertySet* settingsToUse)
        : juce::StandalonePluginHolder (settingsToUse, false, juce::String {}, nullptr,
                                        juce::Array<juce::StandalonePluginHolder::PluginInOuts> {}, false)
    {
        takeFeedbackFlag();
    }

    // A reset makes the processor again, and the holder sets its flag again.
    void createPlugin() override
    {
        juce::StandalonePluginHolder::createPlugin();
        takeFeedbackFlag();
    }

    /** Whether the input could reach the output (the processor has both), so it is muted until
        the user says otherwise. */
    bool inputCanFeedBack() const { return canFeedBack; }

    static VelnPluginHolder* getInstance() { return dynamic_cast<VelnPluginHolder*> (juce::StandalonePluginHolder::getInstance()); }

private:
    void takeFeedbackFlag()
    {
        canFeedBack = processorHasPotentialFeedbackLoop;
        processorHasPotentialFeedbackLoop = false;
    }

    bool canFeedBack = true;
};

/** The program's audio settings dialog (app/AudioSettingsDialog.h) over the holder's devices,
    with as many channels as the processor's main buses take. */
void openAudioSettings (juce::StandalonePluginHolder& holder)
{
    int maxInputs = 0, maxOutputs = 0;

    if (auto* processor = holder.processor.get())
    {
        if (auto* bus = processor->getBus (true, 0))
            maxInputs = juce::jmax (0, bus->getDefaultLayout().size());

        if (auto* bus = processor->getBus (false, 0))
            maxOutputs = juce::jmax (0, bus->getDefaultLayout().size());
    }

    auto* own = dynamic_cast<VelnPluginHolder*> (&holder);
    veln::showAudioSettingsDialog (holder.deviceManager, holder.getMuteInputValue(), own == nullptr || own->inputCanFeedBack(), maxInputs,
                                   maxOutputs);
}

/** The wrapper's own parts (title bar, the audio settings dialog, message boxes) in the kit's
    look: the process's default look-and-feel, in the theme and accents the editor uses, followed
    when the editor switches them. Each editor makes its own typeface look the default
    (voq::DefaultTypeface), so this one is made the default again after it. */
class WrapperLook final : private juce::Timer
{
public:
    WrapperLook()
    {
        apply();
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        startTimer (250);
    }

    ~WrapperLook() override
    {
        stopTimer();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void follow (juce::DocumentWindow* toFollow)
    {
        window = toFollow;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        apply();
    }

private:
    void timerCallback() override
    {
        if (&juce::LookAndFeel::getDefaultLookAndFeel() != &look)
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&look);
            apply();
        }
        else if (voq::isLightTheme() != light || voq::accents().accent != accent)
        {
            apply();
        }
    }

    void apply()
    {
        light = voq::isLightTheme();
        accent = voq::accents().accent;
        const auto& p = voq::palette();
        look.setColourScheme ({ p.background, p.control, voq::menuBackground(), p.border, p.text, accent,
                                juce::Colour (0xffffffff), accent.withAlpha (0.35f), p.text });
        voq::applyThemeColours (look);
        look.setColour (juce::ResizableWindow::backgroundColourId, p.background);
        look.setColour (juce::DocumentWindow::textColourId, p.text);
        // The audio settings dialog's stock controls.
        look.setColour (juce::ListBox::backgroundColourId, p.inset);
        look.setColour (juce::ListBox::outlineColourId, p.border);
        look.setColour (juce::ComboBox::arrowColourId, p.textMuted);
        look.setColour (juce::ComboBox::focusedOutlineColourId, accent);
        look.setColour (juce::ToggleButton::tickColourId, accent);
        look.setColour (juce::ToggleButton::tickDisabledColourId, p.textDim);

        if (window != nullptr)
        {
            window->setBackgroundColour (p.background);
            voq::repaintTree (*window);
        }

        // Other windows (a dialog) take up the colours their controls copied when they were made.
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* other = desktop.getComponent (i); other != nullptr && other != window)
                other->sendLookAndFeelChange();
    }

    voq::LookAndFeel look;
    juce::DocumentWindow* window = nullptr;
    bool light = false;
    juce::Colour accent;
};

/** What the editor shows of the wrapper's audio input. The wrapper mutes the input by default
    (against a feedback loop through speakers) and keeps that choice in its settings; the editor
    says so and unmutes on the user's click rather than the program guessing whether the input
    and the output are apart: a laptop's built-in card is both, and one JACK or PipeWire device
    carries both whatever is behind it.
*/
class WrapperInputStatus final : public AudioInputStatus
{
public:
    bool hasInputDevice() const override
    {
        auto* holder = juce::StandalonePluginHolder::getInstance();

        if (holder == nullptr)
            return true; // nothing to say

        auto* device = holder->deviceManager.getCurrentAudioDevice();
        return device != nullptr && ! device->getActiveInputChannels().isZero();
    }

    juce::String openDeviceName() const override
    {
        auto* holder = juce::StandalonePluginHolder::getInstance();
        auto* device = holder != nullptr ? holder->deviceManager.getCurrentAudioDevice() : nullptr;
        return device != nullptr ? device->getName() : juce::String();
    }

    bool inputIsUnconnected() const override
    {
        auto* holder = juce::StandalonePluginHolder::getInstance();
        auto* device = holder != nullptr ? holder->deviceManager.getCurrentAudioDevice() : nullptr;
        return device != nullptr && device->getActiveInputChannels().isZero()
               && AudioInputStatus::inputsAreUnconnected (device->getTypeName(), device->getInputChannelNames().size());
    }

    bool isInputMuted() const override
    {
        auto* holder = VelnPluginHolder::getInstance();
        return holder != nullptr && holder->inputCanFeedBack() && (bool) holder->getMuteInputValue().getValue();
    }

    void unmuteInput() override
    {
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            holder->getMuteInputValue().setValue (false);
    }

    void showAudioSettings() override
    {
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            openAudioSettings (*holder);
    }

    void runProgramAction (ProgramAction action) override
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<VelnWindow*> (desktop.getComponent (i)))
                window->runProgramAction (action);
    }
};

class VelnStandaloneApp final : public juce::JUCEApplication
{
public:
    VelnStandaloneApp() = default;

    const juce::String getApplicationName() override { return veln::applicationName(); }
    const juce::String getApplicationVersion() override { return veln::applicationVersion(); }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        veln::quitOnTerminationSignals();

        // The settings file is read only by the program's own checked reader.
        const auto settingsFile = veln::standaloneSettingsOptions().getDefaultFile();
        const auto repair = veln::setAsideDamagedSettings (settingsFile);
        const auto repairMessage = veln::describeRepair (settingsFile, repair);

        if (repairMessage.isNotEmpty())
            std::fprintf (stderr, "%s: %s\n", getApplicationName().toRawUTF8(), repairMessage.toRawUTF8());

        settings.restore (repair.values);

        // Without a window nobody could see or stop the program: it says why and ends.
        if (const auto missing = veln::describeMissingWindowSystem (juce::Desktop::getInstance().getDisplays().displays.size());
            missing.isNotEmpty())
        {
            std::fprintf (stderr, "%s: %s\n", getApplicationName().toRawUTF8(), missing.toRawUTF8());
            setApplicationReturnValue (1);
            quit();
            return;
        }

        AudioInputStatus::setCurrent (&inputStatus);
        wrapperLook = std::make_unique<WrapperLook>();
        mainWindow = std::make_unique<VelnWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            createPluginHolder());
        wrapperLook->follow (mainWindow.get());
        // Before the window is shown: a window manager reads the hints when it maps the window.
        mainWindow->updateWindowManagerHints (true);
        const auto logo = juce::ImageCache::getFromMemory (veln::res::logoPng, (int) veln::res::logoPngSize);
        mainWindow->setIcon (logo); // in the title bar the window draws

        // The window manager's (task bar, window switcher): the square icon of the desktop entry.
        if (auto* peer = mainWindow->getPeer(); peer != nullptr && logo.isValid())
            peer->setIcon (veln::icon::fromLogo (logo, 64));
        mainWindow->setVisible (true);
        screenReaders = std::make_unique<a11y::AtspiBridge> (getApplicationName());

        // A damaged file that could not be moved is neither read nor overwritten.
        if (repair.damage.isEmpty() || repair.movedTo != juce::File())
            saver = std::make_unique<veln::SettingsSaver> (
                settings, settingsFile,
                [this] { if (auto* holder = currentHolder()) holder->savePluginState(); },
                [this] (const juce::String& failure) { showSaveFailure (failure); });

        // The wrapper restored the stored state without a word about what it left out.
        if (auto* holder = currentHolder(); holder != nullptr && holder->processor != nullptr && repairMessage.isEmpty())
        {
            juce::MemoryBlock stored;

            if (stored.fromBase64Encoding (settings.getValue ("filterState")))
                if (const auto left = veln::findRestoreWarnings (stored, *holder->processor); ! left.isEmpty())
                    restoreMessage = juce::AlertWindow::showScopedAsync (
                        juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon, "Saved state restored in part",
                                                                left.joinIntoString ("\n")),
                        nullptr);
        }

        if (repairMessage.isNotEmpty())
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                                              .withTitle (settingsRepairTitle)
                                              .withMessage (repairMessage)
                                              .withButton ("OK")
                                              .withAssociatedComponent (mainWindow.get()),
                                          nullptr);
    }

    void shutdown() override
    {
        // Quitting by other means than the window's close button (Ctrl+C in a terminal, the
        // session ending) must not lose the settings or the learned noise print either.
        if (auto* holder = currentHolder())
            holder->savePluginState();

        saveSettingsNow();
        screenReaders = nullptr;
        mainWindow = nullptr;
        wrapperLook = nullptr;
        AudioInputStatus::setCurrent (nullptr);

        // The window's teardown may store a last value (the device setup).
        saveSettingsNow();
        saver = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::StandalonePluginHolder* currentHolder() const
    {
        return mainWindow != nullptr ? mainWindow->pluginHolder.get() : nullptr;
    }

    void saveSettingsNow()
    {
        juce::String error;

        // A failure the user was told of already is not said again.
        if (saver != nullptr && ! saver->saveNow (error) && ! saver->failureReported())
            std::fprintf (stderr, "%s: %s\n", getApplicationName().toRawUTF8(), error.toRawUTF8());
    }

    /** A write that failed (a read-only or full home): said once, in the window and on standard
        error; the settings stay in memory and are written again at the next change. */
    void showSaveFailure (const juce::String& failure)
    {
        const auto message = failure + " Your changes are kept while the application runs and saved as soon as the file can be written.";
        std::fprintf (stderr, "%s: %s\n", getApplicationName().toRawUTF8(), message.toRawUTF8());

        if (mainWindow != nullptr)
            saveFailureMessage = juce::AlertWindow::showScopedAsync (juce::MessageBoxOptions()
                                                                         .withIconType (juce::MessageBoxIconType::WarningIcon)
                                                                         .withTitle ("Settings not saved")
                                                                         .withMessage (message)
                                                                         .withButton ("OK")
                                                                         .withAssociatedComponent (mainWindow.get()),
                                                                     nullptr);
    }

    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder()
    {
        // No preferred channel configurations (the wrapper follows the processor's buses) and
        // no MIDI devices opened automatically.
        return std::make_unique<VelnPluginHolder> (&settings);
    }

    static constexpr const char* settingsRepairTitle = "Settings file damaged";

    veln::SettingsStore settings;
    std::unique_ptr<veln::SettingsSaver> saver; // none when a damaged file could not be moved
    WrapperInputStatus inputStatus;
    std::unique_ptr<WrapperLook> wrapperLook; // made before the window and gone after it
    std::unique_ptr<VelnWindow> mainWindow;
    std::unique_ptr<a11y::AtspiBridge> screenReaders;
    juce::ScopedMessageBox saveFailureMessage, restoreMessage;
};
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new VelnStandaloneApp(); }
