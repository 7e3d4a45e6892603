/*
 * Turns the preset list into a popup menu, acts on the chosen item and runs the save, rename and
 * delete dialogs. showPresetMenu takes one snapshot of the user files; the item IDs and
 * handlePresetMenuResult both index into that list. The result is acted on at once or handed to a
 * dialog whose callback finishes the job. Menu and dialogs are asynchronous, so their callbacks
 * hold copies of what they need, a SafePointer to the target and a plain reference to the
 * PresetManager, which must outlive them.
 */
#include "presets/menu/PresetMenu.h"

#include "presets/menu/OpenFolder.h"
#include "presets/menu/PresetDialogs.h"
#include "presets/files/UserPresetFiles.h"
#include "processor/PresetManager.h"

#include <algorithm>

// The commands' IDs, 5000 to 5003, lie between the two ranges, so index 3999 gives 4999 and index
// 4000 gives 6000. The index must not be negative: -1 would give 999, a factory ID.
int PresetMenuIds::forUserFile (int index)
{
    constexpr int firstRangeSize = lastUser - firstUser + 1;
    return index < firstRangeSize ? firstUser + index : firstMoreUser + index - firstRangeSize;
}

// The inverse of forUserFile: 4999 gives 3999 and 6000 gives 4000. Factory IDs, command IDs and
// the 0 of a dismissed menu give -1.
int PresetMenuIds::userFileIndex (int itemId)
{
    constexpr int firstRangeSize = lastUser - firstUser + 1;

    if (itemId >= firstUser && itemId <= lastUser)
        return itemId - firstUser;

    return itemId >= firstMoreUser ? itemId - firstMoreUser + firstRangeSize : -1;
}

namespace
{
/** The start of a name long enough to tell it from its neighbour in the sorted list. */
juce::String distinguishingStart (const juce::String& name, const juce::String& neighbour)
{
    // Counts the leading characters that match, ignoring case. "Bass Deep" beside "Bass Dark"
    // shares six, so seven are kept: "Bass De".
    int common = 0;

    while (common < name.length() && common < neighbour.length()
           && juce::CharacterFunctions::toLowerCase (name[common]) == juce::CharacterFunctions::toLowerCase (neighbour[common]))
        ++common;

    // At least one character is kept, even beside an empty neighbour. The limit of 16 keeps labels
    // short, so names alike for longer than that get the same label.
    return name.substring (0, juce::jlimit (1, 16, common + 1));
}

/** The user files [begin, end) as items, or as sub-menus of at most groupSize entries each,
    nested as deep as their number needs. */
void addUserFiles (juce::PopupMenu& menu, const juce::Array<juce::File>& files, int begin, int end, int currentUser,
                   bool& holdsCurrent)
{
    // Gives an empty name outside the list, because the labels below also ask for the file before
    // the first and after the last.
    const auto nameOf = [&files] (int i) { return i >= 0 && i < files.size() ? files.getReference (i).getFileNameWithoutExtension() : juce::String(); };
    const int count = end - begin;

    if (count <= PresetMenuIds::groupSize)
    {
        for (int i = begin; i < end; ++i)
        {
            const bool ticked = i == currentUser;
            holdsCurrent = holdsCurrent || ticked;
            // The ID comes from the position in the whole list, not in the group, so a nested item
            // leads back to its file whatever its depth.
            menu.addItem (PresetMenuIds::forUserFile (i), nameOf (i), true, ticked);
        }

        return;
    }

    // The smallest group of files per entry that keeps this level within groupSize entries.
    int perEntry = 1;

    // The division rounds up to count a partly filled last group. 60 files make groups of 25, 25
    // and 10; 700 would need 28 groups of 25, so perEntry grows to 625 and this level has two
    // entries, the first split again by the recursion. perEntry stays below count, so the
    // recursion ends.
    while ((count + perEntry - 1) / perEntry > PresetMenuIds::groupSize)
        perEntry *= PresetMenuIds::groupSize;

    for (int first = begin; first < end; first += perEntry)
    {
        const int last = std::min (first + perEntry, end) - 1;
        juce::PopupMenu group;
        bool groupHoldsCurrent = false;
        addUserFiles (group, files, first, last + 1, currentUser, groupHoldsCurrent);
        // Combined with "or", since a later group without the current preset must not clear what
        // an earlier one found. Passing it up ticks each sub-menu on the way to the preset.
        holdsCurrent = holdsCurrent || groupHoldsCurrent;

        const auto dash = " " + juce::String::charToString ((juce::juce_wchar) 0x2013) + " ";
        // A group of one file, such as the last of 51, shows its full name. Otherwise each end is
        // shortened against the file just outside the group, which is where the next label begins
        // or the previous one ends.
        const auto label = first == last ? nameOf (first)
                                         : distinguishingStart (nameOf (first), nameOf (first - 1)) + dash
                                               + distinguishingStart (nameOf (last), nameOf (last + 1));
        menu.addSubMenu (label, group, true, nullptr, groupHoldsCurrent);
    }
}
}

juce::PopupMenu buildPresetMenu (const PresetManager& presets, const juce::Array<juce::File>& files)
{
    juce::PopupMenu menu;

    // Looked up once: it walks the files, of which there may be thousands.
    const auto current = presets.currentIndex (files);
    // currentIndex counts the factory presets first, then the files: with 10 factory presets, 12
    // is user file 2. A factory preset or -1 gives a negative number, which matches no file.
    const auto currentUser = current - (int) presets.factoryPresets.size();

    menu.addSectionHeader ("FACTORY");

    for (int i = 0; i < (int) presets.factoryPresets.size(); ++i)
    {
        const auto& name = presets.factoryPresets[(size_t) i].name;
        // IDs start at 1 because JUCE reports 0 for a dismissed menu.
        menu.addItem (PresetMenuIds::firstFactory + i, name, true, i == current);
    }

    if (! files.isEmpty())
    {
        menu.addSectionHeader ("MY PRESETS");
        bool holdsCurrent = false;

        if (files.size() <= PresetMenuIds::maxListed)
        {
            for (int i = 0; i < files.size(); ++i)
            {
                const auto name = files.getReference (i).getFileNameWithoutExtension();
                menu.addItem (PresetMenuIds::forUserFile (i), name, true, i == currentUser);
            }
        }
        else
        {
            addUserFiles (menu, files, 0, files.size(), currentUser, holdsCurrent);
        }
    }

    menu.addSeparator();
    menu.addItem (PresetMenuIds::save, "Save preset...", true, false);

    if (! files.isEmpty())
    {
        // Uses the index already found, where calling currentUserFileIndex would walk the files a
        // second time.
        const auto isUserFile = currentUser >= 0 && currentUser < files.size();
        menu.addItem (PresetMenuIds::rename, "Rename...", isUserFile, false);
        menu.addItem (PresetMenuIds::remove, "Delete...", isUserFile, false);
    }

    menu.addItem (PresetMenuIds::openFolder, "Open presets folder", true, false);
    return menu;
}

void handlePresetMenuResult (int result, PresetManager& presets, const juce::Array<juce::File>& files,
                             juce::Component* target, std::function<void()> onChanged)
{
    // The 0 of a dismissed menu fits none of these branches, so nothing is done and onChanged does
    // not run.
    if (result >= PresetMenuIds::firstFactory && result < PresetMenuIds::firstUser)
    {
        presets.applyFactoryPreset (result - PresetMenuIds::firstFactory);

        if (onChanged)
            onChanged();
    }
    else if (PresetMenuIds::userFileIndex (result) >= 0)
    {
        // A file deleted since the menu opened (or an index past the list) fails to load and
        // changes nothing; the box is still refreshed.
        const auto index = PresetMenuIds::userFileIndex (result);
        const auto file = index < files.size() ? files.getReference (index) : juce::File();
        juce::String error;

        if (! presets.loadUserPreset (file, error))
            showPresetMessage ("Preset not loaded",
                               file == juce::File() ? juce::String ("That preset is no longer in the list.")
                                                    : "\"" + file.getFileNameWithoutExtension() + "\" could not be loaded: its file "
                                                          + error + ". The settings are unchanged.",
                               target);

        if (onChanged)
            onChanged();
    }
    else if (result == PresetMenuIds::rename || result == PresetMenuIds::remove)
    {
        // Looked up at the time of the choice, so the dialog concerns the preset that is current
        // now, even if it changed while the menu was open.
        const auto index = currentUserFileIndex (presets, files);

        if (index < 0)
            return;

        if (result == PresetMenuIds::rename)
            showRenamePresetDialog (presets, files.getReference (index), target, std::move (onChanged));
        else
            showDeletePresetDialog (presets, files.getReference (index), target, std::move (onChanged));
    }
    else if (result == PresetMenuIds::openFolder)
    {
        const auto folder = presetsFolder();

        if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
            openFolderInFileBrowser (folder, target);
    }
    else if (result == PresetMenuIds::save)
    {
        showSavePresetDialog (presets, target, std::move (onChanged));
    }
}

void showPresetMenu (PresetManager& presets, juce::Component* target, std::function<void()> onChanged)
{
    // The callback keeps a copy of this list. Listing the files again after the choice could shift
    // the indices and load a different preset.
    const auto files = listUserPresets();
    auto menu = buildPresetMenu (presets, files);
    juce::Component::SafePointer<juce::Component> safeTarget (target);

    // A menu draws with its own look-and-feel, not its target's: give it the editor's kit one.
    if (target != nullptr)
        menu.setLookAndFeel (&target->getLookAndFeel());

    // One column: a menu taller than the screen scrolls instead of spreading into columns.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target).withMaximumNumColumns (1),
                        [&presets, files, safeTarget, onChanged] (int result) {
                            // The box saw no mouse exit while the menu had the pointer: redraw
                            // it, so its hover outline follows where the pointer is now.
                            if (safeTarget != nullptr)
                                safeTarget->repaint();

                            // If the target was deleted while the menu was open, null is passed
                            // on, yet the choice is still carried out and onChanged can still run.
                            // onChanged must therefore not assume that the target exists.
                            handlePresetMenuResult (result, presets, files, safeTarget.getComponent(), onChanged);
                        });
}

juce::String proposedPresetName (const juce::String& currentName)
{
    return currentName == "Default" ? juce::String ("My preset") : currentName;
}

juce::String proposedPresetName (const PresetManager& presets)
{
    // A factory preset's name would be refused: propose the user's own version of it.
    const auto name = proposedPresetName (presets.currentName());
    return presets.factoryNameProblem (name).isEmpty() ? name : cleanPresetName ("My " + name);
}

int currentUserFileIndex (const PresetManager& presets, const juce::Array<juce::File>& files)
{
    const auto index = presets.currentIndex (files) - (int) presets.factoryPresets.size();
    return index >= 0 && index < files.size() ? index : -1;
}

namespace
{
// The last step of both ways to save: directly under a new name, or after REPLACE. The error ends
// a sentence here, so it has to be a phrase without its own full stop.
void saveAndReport (const juce::String& typedName, PresetManager& presets, juce::Component* target,
                    const std::function<void()>& onChanged)
{
    juce::String error;

    if (presets.saveUserPreset (typedName, error))
    {
        if (onChanged)
            onChanged();
    }
    else
    {
        showPresetMessage ("Preset not saved", "\"" + cleanPresetName (typedName) + "\" could not be saved: " + error + ".",
                           target);
    }
}
} // namespace

void handleSavePresetResult (int result, const juce::String& typedName, PresetManager& presets,
                             juce::Component* target, const std::function<void()>& onChanged)
{
    if (result != 1)
        return;

    // An empty name is no request to save anything.
    if (typedName.trim().isEmpty())
        return;

    // The rule Rename keeps, with the same sentences: no name is changed behind the user's back.
    const auto name = typedName.trim();
    auto problem = presetNameProblem (name);

    // Asked only when the first test passed, so the user gets one reason at a time.
    if (problem.isEmpty())
        problem = presets.factoryNameProblem (name);

    if (problem.isNotEmpty())
    {
        showPresetMessage ("Preset not saved", problem, target);
        return;
    }

    if (! userPresetFile (name).exists())
    {
        saveAndReport (name, presets, target, onChanged);
        return;
    }

    // The question is answered after this function has returned, when typedName may be gone, so
    // the callback captures the trimmed copy.
    juce::Component::SafePointer<juce::Component> safeTarget (target);
    askPresetQuestion ("Replace preset", "A preset named \"" + name + "\" already exists. Replace it?", "REPLACE", target,
                       [name, &presets, safeTarget, onChanged] {
                           saveAndReport (name, presets, safeTarget.getComponent(), onChanged);
                       });
}

juce::AlertWindow* showSavePresetDialog (PresetManager& presets, juce::Component* target,
                                         std::function<void()> onChanged)
{
    juce::Component::SafePointer<juce::Component> safeTarget (target);
    return askPresetName ("Save preset", "Name for your preset:", proposedPresetName (presets), "SAVE", target,
                          [&presets, safeTarget, onChanged] (const juce::String& typed) {
                              // askPresetName calls this only on confirmation, hence the fixed
                              // result 1. A refused name ends in a message; the dialog does not
                              // open again.
                              handleSavePresetResult (1, typed, presets, safeTarget.getComponent(), onChanged);
                          });
}

juce::AlertWindow* showRenamePresetDialog (PresetManager& presets, const juce::File& file, juce::Component* target,
                                           std::function<void()> onChanged)
{
    juce::Component::SafePointer<juce::Component> safeTarget (target);
    const auto oldName = file.getFileNameWithoutExtension();

    // When opened from the menu, file refers into the list held by the menu's callback, which may
    // be gone before the user answers. Capturing it by value keeps it valid.
    return askPresetName ("Rename preset", "New name for \"" + oldName + "\":", oldName, "RENAME", target,
                          [&presets, file, oldName, safeTarget, onChanged] (const juce::String& typed) {
                              // An unchanged name ends quietly, without onChanged. The comparison
                              // minds case, so changing "lead" to "Lead" still counts as a rename.
                              if (typed.trim() == oldName)
                                  return;

                              juce::String error;

                              if (! presets.renameUserPreset (file, typed, error))
                              {
                                  // The error is the whole message here, while the load and delete
                                  // messages place it after "its file", so its wording must suit
                                  // each use.
                                  showPresetMessage ("Preset not renamed", error, safeTarget.getComponent());
                                  return;
                              }

                              if (onChanged)
                                  onChanged();
                          });
}

juce::AlertWindow* showDeletePresetDialog (PresetManager& presets, const juce::File& file, juce::Component* target,
                                           std::function<void()> onChanged)
{
    juce::Component::SafePointer<juce::Component> safeTarget (target);
    const auto name = file.getFileNameWithoutExtension();

    return askPresetQuestion ("Delete preset", "Move the preset \"" + name + "\" to the trash?", "DELETE", target,
                              [&presets, file, name, safeTarget, onChanged] {
                                  juce::String error;

                                  // The file is touched only after DELETE was chosen, and
                                  // onChanged runs only once the deletion has succeeded.
                                  if (! presets.deleteUserPreset (file, error))
                                  {
                                      showPresetMessage ("Preset not deleted", "\"" + name + "\" was not deleted: its file " + error + ".",
                                                         safeTarget.getComponent());
                                      return;
                                  }

                                  if (onChanged)
                                      onChanged();
                              });
}
