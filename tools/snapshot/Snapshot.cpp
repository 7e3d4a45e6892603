// veln-snapshot: builds a real processor and editor, feeds generated audio through processBlock
// on its own thread, runs the message loop so the spectrum, meters and readout settle, and writes
// a PNG of the editor.
//
//   veln-snapshot --out <file.png> [--width 1100] [--theme dark|light] [--seconds 4] [--learn]
//                 [--menu presets|options|save]
//
// --learn silences the voice, asks the engine to learn and takes the picture half-way through
// the learning run (overlay and button progress). --menu opens the preset menu or the options
// menu as a click would, or the "Save preset" dialog, and draws it over the editor where it opened. The settings folder is a temporary one, so the
// user's own theme and window size are neither read nor changed.
#include "editor/VelnEditor.h"
#include "presets/menu/PresetMenu.h"
#include "processor/VelnProcessor.h"
#include "tests/support/AudioFeeder.h"
#include "voq/Theme.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>

namespace
{
// Without a JUCEApplication, Xlib's default handler would end the process on harmless errors
// that a bare X server without a window manager reports.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

struct Options
{
    juce::File out;
    int width = 1100;
    bool light = false;
    double seconds = 4.0;
    bool learn = false;
    juce::String menu;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;

        if (arg == "--out" && hasValue)
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--width" && hasValue)
            options.width = juce::String (argv[++i]).getIntValue();
        else if (arg == "--theme" && hasValue)
            options.light = juce::String (argv[++i]).equalsIgnoreCase ("light");
        else if (arg == "--seconds" && hasValue)
            options.seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--learn")
            options.learn = true;
        else if (arg == "--menu" && hasValue)
            options.menu = argv[++i];
        else
            return false;
    }

    if (options.menu.isNotEmpty() && options.menu != "presets" && options.menu != "options" && options.menu != "save")
        return false;

    return options.out != juce::File() && options.width >= voq::ScaledEditor::minWidth && options.width <= voq::ScaledEditor::maxWidth && options.seconds >= 0.5;
}

void runFor (double seconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::roundToInt (seconds * 1000.0));
}

// The user's way in: a left-button release in the middle of a control.
void clickCentre (juce::Component& button)
{
    const juce::Point<float> centre ((float) button.getWidth() / 2.0f, (float) button.getHeight() / 2.0f);
    const auto now = juce::Time::getCurrentTime();
    button.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                      juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                      juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                      &button, &button, now, centre, now, 1, false));
}

// Opens a menu from its button (or the save dialog) and paints it over the editor's picture at
// the place it opened. It is drawn at once, before the message loop runs again, then dismissed.
void drawMenuOver (juce::Image& image, VelnEditor& editor, VelnProcessor& processor, const juce::String& which)
{
    auto& header = editor.getContent().header;
    editor.addToDesktop (0);
    editor.setTopLeftPosition (0, 0);
    editor.setVisible (true);

    if (which == "save")
        showSavePresetDialog (processor.presets, &header.presetBox, {});
    else
        clickCentre (which == "presets" ? static_cast<juce::Component&> (header.presetBox) : header.menuButton);

    if (auto* menu = juce::Component::getCurrentlyModalComponent())
    {
        const auto at = menu->getScreenPosition() - editor.getScreenPosition();
        const auto picture = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
        juce::Graphics g (image);
        g.drawImageAt (picture, at.x, at.y);
        menu->exitModalState (0);
    }

    juce::PopupMenu::dismissAllActiveMenus();
    runFor (0.05);
    editor.removeFromDesktop();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    Options options;

    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: veln-snapshot --out <file.png> [--width 990..1760] [--theme dark|light] "
                              "[--seconds >=0.5] [--learn] [--menu presets|options|save]\n");
        return 2;
    }

    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;

    const auto settings = juce::File::createTempFile ("veln-snapshot");
    settings.createDirectory();
    voq::setSettingsFolderOverride (settings);
    voq::themeFile().replaceWithText (options.light ? "light" : "dark");

    int result = 0;
    {
        VelnProcessor processor (&VelnEditor::create);
        AudioFeeder feeder (processor);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        editor->setSize (options.width, juce::roundToInt ((float) options.width * 700.0f / 1100.0f));

        // Steady noise first (the adaptive tracker settles on it), then the voice over it.
        feeder.voiceOn = false;
        feeder.start();
        runFor (0.6);
        feeder.voiceOn = true;

        if (options.learn)
        {
            runFor (juce::jmax (0.5, options.seconds - 1.6));
            feeder.voiceOn = false;
            clickCentre (dynamic_cast<VelnEditor&> (*editor).getContent().learnButton);
            runFor (1.0); // half of the two-second learning run
        }
        else
        {
            runFor (juce::jmax (0.5, options.seconds - 0.6));
        }

        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

        if (options.menu.isNotEmpty())
            drawMenuOver (image, dynamic_cast<VelnEditor&> (*editor), processor, options.menu);

        feeder.stop();
        runFor (0.05);

        if (! writePng (image, options.out))
        {
            std::fprintf (stderr, "cannot write %s\n", options.out.getFullPathName().toRawUTF8());
            result = 1;
        }

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    voq::setSettingsFolderOverride ({});
    settings.deleteRecursively();
    return result;
}
