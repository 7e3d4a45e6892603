/*
 * Sets the shared accent colours, then builds the one VelnContent the scaled editor shows. Ticks
 * go down to its displays and undo keys to its processor. Theme changes come back up through the
 * callback to recolour and repaint.
 */
#include "editor/VelnEditor.h"

#include "editor/OptionsMenu.h"
#include "processor/VelnProcessor.h"
#include "voq/Theme.h"

VelnEditor::VelnEditor (VelnProcessor& p)
    : voq::ScaledEditor (p, VelnContent::title)
{
    auto& a = voq::accents();
    a.accent = juce::Colour (0xff1fe0a6);
    a.accent2 = juce::Colour (0xff24c9ff);
    voq::applyThemeColours (lookAndFeel);

    content = std::make_unique<VelnContent> (p, [this] { onThemeChanged(); });
    setContent (content.get());
}

juce::AudioProcessorEditor* VelnEditor::create (VelnProcessor& processor)
{
    return new VelnEditor (processor);
}

VelnEditor::~VelnEditor()
{
    // Stopped before content goes, because onTick dereferences it.
    stopTimer();
    removeChildComponent (content.get());
    content.reset();
}

bool VelnEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    if (mods.isCommandDown() && ! mods.isAltDown() && (letter == 'z' || letter == 'y'))
    {
        // True means redo: Y with or without Shift, or Shift+Z; plain Z passes false and undoes.
        undoLastChange (content->getProcessor(), letter == 'y' || mods.isShiftDown());
        return true;
    }

    return voq::ScaledEditor::keyPressed (key);
}

void VelnEditor::onTick()
{
    content->updateDisplays();
}

void VelnEditor::onThemeChanged()
{
    voq::applyThemeColours (lookAndFeel);
    sendLookAndFeelChange();
    repaint();

    // Still null if the callback fires while VelnContent is being constructed.
    if (content != nullptr)
        voq::repaintTree (*content);
}
