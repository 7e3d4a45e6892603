#include "presets/PresetMenu.h"

#include "presets/UserPresetFiles.h"
#include "processor/PresetManager.h"

juce::PopupMenu buildPresetMenu (const PresetManager& presets, const juce::Array<juce::File>& files)
{
    juce::PopupMenu menu;

    menu.addSectionHeader ("FACTORY");

    for (int i = 0; i < (int) presets.factoryPresets.size(); ++i)
    {
        const auto& name = presets.factoryPresets[(size_t) i].name;
        menu.addItem (PresetMenuIds::firstFactory + i, name, true, name == presets.currentName);
    }

    if (! files.isEmpty())
    {
        menu.addSectionHeader ("MY PRESETS");

        for (int i = 0; i < files.size(); ++i)
        {
            const auto name = files.getReference (i).getFileNameWithoutExtension();
            menu.addItem (PresetMenuIds::firstUser + i, name, true, name == presets.currentName);
        }
    }

    menu.addSeparator();
    menu.addItem (PresetMenuIds::save, "Save preset...", true, false);
    menu.addItem (PresetMenuIds::openFolder, "Open presets folder", true, false);
    return menu;
}

void handlePresetMenuResult (int result, PresetManager& presets, const juce::Array<juce::File>& files,
                             juce::Component* target, std::function<void()> onChanged)
{
    if (result >= PresetMenuIds::firstFactory && result < PresetMenuIds::firstUser)
    {
        presets.applyFactoryPreset (result - PresetMenuIds::firstFactory);

        if (onChanged)
            onChanged();
    }
    else if (result >= PresetMenuIds::firstUser && result <= PresetMenuIds::lastUser)
    {
        // A file deleted since the menu opened (or an index past the list) fails to load and
        // changes nothing; the box is still refreshed.
        const auto index = result - PresetMenuIds::firstUser;
        presets.loadUserPreset (index < files.size() ? files.getReference (index) : juce::File());

        if (onChanged)
            onChanged();
    }
    else if (result == PresetMenuIds::openFolder)
    {
        const auto folder = presetsFolder();

        if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
            folder.startAsProcess();
    }
    else if (result == PresetMenuIds::save)
    {
        showSavePresetDialog (presets, target, std::move (onChanged));
    }
}

void showPresetMenu (PresetManager& presets, juce::Component* target, std::function<void()> onChanged)
{
    const auto files = listUserPresets();
    auto menu = buildPresetMenu (presets, files);
    juce::Component::SafePointer<juce::Component> safeTarget (target);

    // A menu draws with its own look-and-feel, not its target's: give it the editor's kit one.
    if (target != nullptr)
        menu.setLookAndFeel (&target->getLookAndFeel());

    // The callback runs after this function has returned, hence the copies of files and onChanged.
    // If the target was deleted meanwhile, the choice is still handled, with a null target.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [&presets, files, safeTarget, onChanged] (int result)
                        {
                            // The box saw no mouse exit while the menu had the pointer: redraw
                            // it, so its hover outline follows where the pointer is now.
                            if (safeTarget != nullptr)
                                safeTarget->repaint();

                            handlePresetMenuResult (result, presets, files, safeTarget.getComponent(), onChanged);
                        });
}

juce::String proposedPresetName (const juce::String& currentName)
{
    return currentName == "Default" ? juce::String ("My preset") : currentName;
}

void handleSavePresetResult (int result, const juce::String& typedName, PresetManager& presets,
                             const std::function<void()>& onChanged)
{
    if (result != 1)
        return;

    if (presets.saveUserPreset (typedName) && onChanged)
        onChanged();
}

juce::AlertWindow* showSavePresetDialog (PresetManager& presets, juce::Component* target,
                                         std::function<void()> onChanged)
{
    auto* window = new juce::AlertWindow ("Save preset", "Name for your preset:",
                                          juce::MessageBoxIconType::NoIcon, target);

    // Menus and dialogs take the kit's colours and fonts from the editor they belong to.
    if (target != nullptr)
        window->setLookAndFeel (&target->getLookAndFeel());

    window->addTextEditor ("name", proposedPresetName (presets.currentName), {}, false);
    window->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The window gives its focus to the first child in focus order, and the framework numbers only
    // the buttons: put the name field first, so typing goes there (its text selected) at once.
    auto* nameField = window->getTextEditor ("name");
    nameField->setExplicitFocusOrder (1);

    for (int i = 0; i < window->getNumButtons(); ++i)
        window->getButton (i)->setExplicitFocusOrder (2 + i);

    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create ([&presets, safeWindow, onChanged] (int result)
                             {
                                 // The dialog is deleted only after its callbacks have run.
                                 const auto typed = safeWindow != nullptr ? safeWindow->getTextEditorContents ("name")
                                                                          : juce::String();
                                 handleSavePresetResult (result, typed, presets, onChanged);
                             }),
                             true);
    nameField->grabKeyboardFocus();
    return window;
}
