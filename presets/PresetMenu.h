#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class PresetManager;

/** Item IDs of the preset menu. */
namespace PresetMenuIds
{
inline constexpr int firstFactory = 1;      // 1..999: factory preset ID - 1
inline constexpr int firstUser = 1000;      // 1000..4999: user file ID - 1000
inline constexpr int lastUser = 4999;
inline constexpr int save = 5000;
inline constexpr int openFolder = 5001;
}

/** Builds the preset menu for the given user files: factory presets, the user's presets (only
    when there are files), then "Save preset..." and "Open presets folder". Ticks follow currentName.
*/
juce::PopupMenu buildPresetMenu (const PresetManager& presets, const juce::Array<juce::File>& files);

/** Acts on a chosen preset menu item. files is the list the menu was built from; target is the
    component the menu and the save dialog belong to. onChanged runs after a factory preset or a
    user file was chosen (whatever the load returned) and after a successful save.
*/
void handlePresetMenuResult (int result, PresetManager& presets, const juce::Array<juce::File>& files,
                             juce::Component* target, std::function<void()> onChanged);

/** Lists the user files, shows the menu asynchronously at target and handles the choice. Returns at once. */
void showPresetMenu (PresetManager& presets, juce::Component* target, std::function<void()> onChanged);

/** The name the save dialog proposes: "My preset" instead of "Default", otherwise the current name. */
juce::String proposedPresetName (const juce::String& currentName);

/** Opens the asynchronous "Save preset" dialog (it deletes itself when dismissed). SAVE (result 1)
    saves under the typed name and calls onChanged when the file was written. Returns the dialog.
*/
juce::AlertWindow* showSavePresetDialog (PresetManager& presets, juce::Component* target,
                                         std::function<void()> onChanged);

/** The dialog's completion: saves on result 1, then calls onChanged if the save succeeded. */
void handleSavePresetResult (int result, const juce::String& typedName, PresetManager& presets,
                             const std::function<void()>& onChanged);
