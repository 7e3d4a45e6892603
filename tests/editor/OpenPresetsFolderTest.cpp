// "Open presets folder": through xdg-open when it is on PATH, waited for (no zombie left), and a
// message saying where the folder is when it is not.
#include "EditorTestSupport.h"
#include "presets/menu/OpenFolder.h"
#include "presets/menu/PresetMenu.h"

#include <unistd.h>

using namespace editortest;

namespace
{
/** Sets PATH for one test and puts it back. */
struct ScopedPath
{
    // The old value is read in the initialiser list, before the body overwrites it. The
    // environment belongs to the whole process, so programs started meanwhile inherit the new PATH
    // too.
    explicit ScopedPath (const juce::String& path) : saved (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        setenv ("PATH", path.toRawUTF8(), 1);
    }

    ~ScopedPath() { setenv ("PATH", saved.toRawUTF8(), 1); }

    juce::String saved;
};

/** Children of this process that have ended and were not waited for. */
int zombieChildren()
{
    int zombies = 0;

    for (const auto& dir : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = dir.getChildFile ("stat").loadFileAsString();
        // The program name stands in parentheses and may itself hold spaces or parentheses, so the
        // split starts after the last one. "12 (a b) Z 7 7" leaves "Z 7 7": the state is field 0
        // and the parent's process id field 1.
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        const auto fields = juce::StringArray::fromTokens (afterName, " ", {});

        // An entry whose stat cannot be read, such as a process that ended since the listing,
        // gives no fields and is passed over by the size check.
        if (fields.size() > 2 && fields[0] == "Z" && fields[1].getIntValue() == (int) getpid())
            ++zombies;
    }

    return zombies;
}

class OpenPresetsFolderTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // createTempFile only picks an unused name, so the folder still has to be made.
        bin = juce::File::createTempFile ("veln-path");
        bin.createDirectory();
    }

    void TearDown() override
    {
        bin.deleteRecursively();
        EditorFixture::TearDown();
    }

    juce::File bin;
};
} // namespace

TEST_F (OpenPresetsFolderTest, WithoutXdgOpenAMessageSaysWhereTheFolderIs)
{
    auto& box = openEditor().getContent().presetBox;
    // PATH names nothing but the empty folder, so no opener is found whatever the machine has
    // installed.
    const ScopedPath path (bin.getFullPathName());
    ASSERT_EQ (findFolderOpener(), juce::File());

    handlePresetMenuResult (PresetMenuIds::openFolder, processor->presets, {}, &box, {});
    auto* message = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getTitle(), "Presets folder");
    EXPECT_TRUE (message->getDescription().contains (presetsFolder().getFullPathName())) << message->getDescription();
    message->exitModalState (0);
    settle();
}

TEST_F (OpenPresetsFolderTest, XdgOpenGetsTheFolderAndIsWaitedFor)
{
    auto& box = openEditor().getContent().presetBox;
    const auto seen = bin.getChildFile ("seen.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    // The script writes its first argument without a line end, so the file can be compared exactly
    // with the folder's path. The quotes around $1 keep a path with spaces whole.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + seen.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    // The test's folder comes first, so its script is found ahead of an installed xdg-open.
    const ScopedPath path (bin.getFullPathName() + ":/usr/bin:/bin");
    ASSERT_EQ (findFolderOpener(), opener);

    // Counted beforehand because earlier children may still be unreaped: the test asks for no more
    // than before, not for none.
    const auto zombiesBefore = zombieChildren();
    handlePresetMenuResult (PresetMenuIds::openFolder, processor->presets, {}, &box, {});
    EXPECT_EQ (topModal(), nullptr);

    ASSERT_TRUE (runUntil ([&] { return seen.loadFileAsString() == presetsFolder().getFullPathName(); }, 10000));
    EXPECT_TRUE (runUntil ([&] { return zombieChildren() <= zombiesBefore; }, 10000)) << zombieChildren() << " zombies";
}
