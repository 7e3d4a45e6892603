#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class PresetManager;

/** Item IDs of the preset menu. */
namespace PresetMenuIds
{
inline constexpr int firstFactory = 1; // 1..999: factory preset ID - 1
inline constexpr int firstUser = 1000; // 1000..4999: user files 0..3999 (ID - 1000)
inline constexpr int lastUser = 4999;
inline constexpr int save = 5000;
inline constexpr int openFolder = 5001;
inline constexpr int rename = 5002; // the current preset, when it is a user file
inline constexpr int remove = 5003;
inline constexpr int firstMoreUser = 6000; // 6000 on: user files from 4000 on (ID - 6000 + 4000)

/** The menu item ID of the user file with this index, and back (-1: not a user file's ID). */
int forUserFile (int index);
int userFileIndex (int itemId);

/** Up to this many user files are listed in the menu itself; more are grouped into sub-menus
    of at most groupSize entries each (sub-menus of sub-menus when there are very many), named
    after their first and last names, so that no menu is taller than a screen. */
inline constexpr int maxListed = 20;
inline constexpr int groupSize = 25;
}

/** Builds the preset menu for the given user files: factory presets, the user's presets (only
    when there are files; grouped in sub-menus past PresetMenuIds::maxListed, the one holding the
    current preset ticked), then "Save preset...", "Rename..." and "Delete..." (only when there are
    files; enabled when the current preset is one of them) and "Open presets folder". Ticks follow
    currentIndex.
*/
juce::PopupMenu buildPresetMenu (const PresetManager& presets, const juce::Array<juce::File>& files);

/** Acts on a chosen preset menu item. files is the list the menu was built from; target is the
    component the menu and its dialogs belong to. onChanged runs after a factory preset or a
    user file was chosen (whatever the load returned) and after a successful save, rename or
    delete. A user file that cannot be loaded (gone since the menu opened) leaves the settings as
    they were and says so in a message.
*/
void handlePresetMenuResult (int result, PresetManager& presets, const juce::Array<juce::File>& files,
                             juce::Component* target, std::function<void()> onChanged);

/** Lists the user files, shows the menu asynchronously at target and handles the choice. Returns at once. */
void showPresetMenu (PresetManager& presets, juce::Component* target, std::function<void()> onChanged);

/** The name the save dialog proposes: "My preset" instead of "Default", otherwise the current name. */
juce::String proposedPresetName (const juce::String& currentName);

/** What the save dialog proposes: as above, and "My <name>" (cleaned) for a factory preset's name. */
juce::String proposedPresetName (const PresetManager& presets);

/** The index in files of the user file the current preset is; -1 when it is a factory preset
    or none (see PresetManager::currentIndex). */
int currentUserFileIndex (const PresetManager& presets, const juce::Array<juce::File>& files);

/** Opens the asynchronous "Save preset" dialog (it deletes itself when dismissed). SAVE (result 1)
    saves under the typed name, after asking when a preset of that name exists, and calls
    onChanged when the file was written; a failed write says why. Returns the dialog.
*/
juce::AlertWindow* showSavePresetDialog (PresetManager& presets, juce::Component* target,
                                         std::function<void()> onChanged);

/** The dialog's completion: on result 1 saves (asking first at target when the file exists),
    then calls onChanged if the save succeeded. */
void handleSavePresetResult (int result, const juce::String& typedName, PresetManager& presets,
                             juce::Component* target, const std::function<void()>& onChanged);

/** Asks for a new name for a user preset file and renames it; a refused name says why. */
juce::AlertWindow* showRenamePresetDialog (PresetManager& presets, const juce::File& file, juce::Component* target,
                                           std::function<void()> onChanged);

/** Asks before moving a user preset file to the trash; a failure says why and keeps the file. */
juce::AlertWindow* showDeletePresetDialog (PresetManager& presets, const juce::File& file, juce::Component* target,
                                           std::function<void()> onChanged);
