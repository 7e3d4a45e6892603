#pragma once

// Shared fixtures for the editor tests: a sandboxed home folder (so the user's documents, presets,
// theme and window size are never touched), a real processor with its real editor, an audio
// feeder thread, synthesized mouse events and a message loop that runs until a condition holds.
#include "tests/support/IsolatedHome.h"

#include "editor/VelnEditor.h"
#include "engine/EngineProbe.h"
#include "presets/files/UserPresetFiles.h"
#include "processor/VelnProcessor.h"
#include "tests/support/AudioFeeder.h"
#include "voq/Theme.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace editortest
{
inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, { x, y }, now, 1, false);
}

/** A release of the left button at (x, y) in the component's own coordinates. */
inline void clickAt (juce::Component& c, float x, float y)
{
    c.mouseUp (mouseAt (c, x, y, juce::ModifierKeys::leftButtonModifier));
}

inline void clickCentre (juce::Component& c)
{
    clickAt (c, (float) c.getWidth() / 2.0f, (float) c.getHeight() / 2.0f);
}

/** Runs the message loop in small slices until done() holds or the limit passes; returns done(). */
inline bool runUntil (const std::function<bool()>& done, int limitMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Runs the message loop until every message posted so far has been handled. */
inline void settle()
{
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    runUntil ([done] { return *done; });
}

inline void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A desktop window holding keyboard focus: without one, Xvfb closes popup menus at once. */
class FocusedWindow final : public juce::Component
{
public:
    FocusedWindow()
    {
        setWantsKeyboardFocus (true);
        setBounds (0, 0, 200, 100);
        addToDesktop (0);
        setVisible (true);
        toFront (true);
        grabKeyboardFocus();
        runUntil ([this] { return hasKeyboardFocus (false); }, 2000);
    }

    ~FocusedWindow() override { removeFromDesktop(); }
};

inline void clearPresetFolder()
{
    for (const auto& f : presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
        f.deleteRecursively();
}

inline juce::File writePresetFile (const juce::String& name, const juce::String& extraParams = {})
{
    auto file = presetsFolder().getChildFile (name + ".voqp");
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VOQPRESET product=\"VOQ-VELN\">"
                          "<P id=\"reduction\" v=\"31.0\"/>"
                          + extraParams + "</VOQPRESET>\r\n");
    return file;
}

/** A real processor and its real editor at the design size, with a fresh settings folder. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (testing_home::sandboxReady);
        voq::themeFile().deleteFile();
        voq::ScaledEditor::windowSizeFile (VelnContent::title).deleteFile();
        voq::setLightTheme (false);
        clearPresetFolder();
        processor = std::make_unique<VelnProcessor> (&VelnEditor::create);
    }

    void TearDown() override
    {
        feeder.reset();
        closeEditor();
        processor.reset();
        clearPresetFolder();
        voq::setLightTheme (false);
    }

    VelnEditor& openEditor()
    {
        editor.reset (dynamic_cast<VelnEditor*> (processor->createEditorIfNeeded()));
        return *editor;
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;

        if (editor->isOnDesktop())
            editor->removeFromDesktop();

        // As a host does: the processor forgets its active editor before the editor goes.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    VelnContent& content() { return editor->getContent(); }

    void startAudio (double speed, bool voice)
    {
        feeder = std::make_unique<AudioFeeder> (*processor, speed);
        feeder->voiceOn = voice;
        feeder->start();
    }

    std::unique_ptr<VelnProcessor> processor;
    std::unique_ptr<VelnEditor> editor;
    std::unique_ptr<AudioFeeder> feeder;
};

struct MenuEntry
{
    int id = 0;
    juce::String text;
    bool enabled = false, ticked = false, header = false, separator = false;
};

/** The top level of a menu as a flat list. */
inline std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator });
    }

    return entries;
}

/** The top modal component: an open popup menu's window or a dialog; null when none is open. */
inline juce::Component* topModal()
{
    return juce::Component::getCurrentlyModalComponent();
}
} // namespace editortest
