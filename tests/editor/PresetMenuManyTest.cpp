// The preset menu with very many user presets: every file reachable under its own ID, each
// menu short enough for a screen, the way to the current preset ticked.
#include "EditorTestSupport.h"
#include "presets/menu/PresetMenu.h"

#include <map>
#include <set>

using namespace editortest;

namespace
{
class PresetMenuManyTest : public EditorFixture
{};

struct Walk
{
    std::map<int, juce::String> items;            // user file items: ID -> name
    std::vector<std::vector<juce::String>> paths; // the sub-menu labels down to each item, in order
    size_t longestMenu = 0;
    size_t deepest = 0;
    std::vector<juce::String> tickedPath; // the ticked sub-menus, top down
    std::vector<int> others;              // every other item ID
};

void walk (const juce::PopupMenu& menu, Walk& w, std::vector<juce::String> path, bool userPart)
{
    size_t entries = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        ++entries;

        if (item.isSectionHeader)
            userPart = item.text == "MY PRESETS";

        if (item.subMenu != nullptr)
        {
            if (item.isTicked)
                w.tickedPath.push_back (item.text);

            auto below = path;
            below.push_back (item.text);
            walk (*item.subMenu, w, below, true);
        }
        else if (item.itemID != 0 && userPart && PresetMenuIds::userFileIndex (item.itemID) >= 0)
        {
            EXPECT_TRUE (w.items.emplace (item.itemID, item.text).second) << "ID " << item.itemID << " twice";
            w.paths.push_back (path);
            w.deepest = std::max (w.deepest, path.size());
        }
        else if (item.itemID != 0)
        {
            w.others.push_back (item.itemID);
        }
    }

    w.longestMenu = std::max (w.longestMenu, entries);
}
}

TEST_F (PresetMenuManyTest, TenThousandPresetsAreGroupedAndEachIsReachableUnderItsOwnId)
{
    // Names only: the menu is built from the list, which comes sorted as the folder lists it.
    juce::Array<juce::File> files;
    juce::StringArray names;

    for (int i = 0; i < 10000; ++i)
        names.add (juce::String::charToString ((juce::juce_wchar) ('A' + i % 26)) + " take " + juce::String (i).paddedLeft ('0', 5));

    names.sortNatural();

    for (const auto& name : names)
        files.add (presetsFolder().getChildFile (name + ".voqp"));

    processor->presets.setCurrentName (names[7321]);

    Walk w;
    walk (buildPresetMenu (processor->presets, files), w, {}, false);

    ASSERT_EQ (w.items.size(), 10000u);

    for (int i = 0; i < files.size(); ++i)
    {
        const auto id = PresetMenuIds::forUserFile (i);
        ASSERT_EQ (w.items.count (id), 1u) << i;
        EXPECT_EQ (w.items[id], names[i]) << i;
        EXPECT_EQ (PresetMenuIds::userFileIndex (id), i);
    }

    // The commands keep their IDs, which no file's ID takes.
    EXPECT_EQ (std::set<int> (w.others.begin(), w.others.end()),
               (std::set<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, PresetMenuIds::save, PresetMenuIds::rename,
                                PresetMenuIds::remove, PresetMenuIds::openFolder }));

    // No menu longer than its group plus the factory part: about a screenful at most.
    EXPECT_LE (w.longestMenu, (size_t) PresetMenuIds::groupSize + 16);
    EXPECT_LE (w.deepest, 3u);

    // The way to the current preset is ticked at every level, and its labels bracket its name.
    ASSERT_FALSE (w.tickedPath.empty());
    const auto& pathOfCurrent = w.paths[(size_t) std::distance (w.items.begin(), w.items.find (PresetMenuIds::forUserFile (7321)))];
    EXPECT_EQ (w.tickedPath, pathOfCurrent);

    for (const auto& label : pathOfCurrent)
    {
        const auto dash = " " + juce::String::charToString ((juce::juce_wchar) 0x2013) + " ";
        ASSERT_TRUE (label.contains (dash)) << label;
        const auto from = label.upToFirstOccurrenceOf (dash, false, false);
        const auto to = label.fromFirstOccurrenceOf (dash, false, false);
        EXPECT_LE (from.compareNatural (names[7321].substring (0, from.length())), 0) << label;
        EXPECT_GE (to.compareNatural (names[7321].substring (0, to.length())), 0) << label;
    }
}

TEST_F (PresetMenuManyTest, AFewPresetsStayInTheMenuItselfAndLaterIdsLoadTheirFile)
{
    juce::Array<juce::File> files;

    for (int i = 0; i < PresetMenuIds::maxListed; ++i)
        files.add (presetsFolder().getChildFile ("P" + juce::String (i).paddedLeft ('0', 2) + ".voqp"));

    Walk few;
    walk (buildPresetMenu (processor->presets, files), few, {}, false);
    EXPECT_EQ (few.items.size(), (size_t) PresetMenuIds::maxListed);
    EXPECT_EQ (few.deepest, 0u);

    // The file past the first range of IDs loads through its own ID (once the save command's
    // ID was the 4001st file's).
    while (files.size() < 4005)
        files.add (presetsFolder().getChildFile ("Q" + juce::String (files.size()).paddedLeft ('0', 5) + ".voqp"));

    files.set (4000, writePresetFile ("Q04000"));
    int changed = 0;
    handlePresetMenuResult (PresetMenuIds::forUserFile (4000), processor->presets, files, nullptr, [&] { ++changed; });
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (processor->presets.currentName(), "Q04000");
    EXPECT_EQ (topModal(), nullptr);
}
