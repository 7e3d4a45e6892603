/*
 * Checks an editor window whose content stays laid out at 1100 by 700 and is fitted to the window
 * by a transform. A small subclass supplies the content and counts ticks, while the tests cause
 * resizes and timer callbacks by hand, so the delayed saving needs no real waiting. The width
 * travels through a text file in the fixture's folder: a test puts it there before it creates the
 * editor, and the editor writes it after a quiet spell or on destruction. Later tests turn to the
 * constrainer, the theme, the running timer and the limit a real screen sets.
 */
#include "KitTestSupport.h"
#include "voq/ScaledEditor.h"

#include <sys/stat.h>

using kittest::KitFixture;

namespace
{
class TestEditor final : public voq::ScaledEditor
{
public:
    explicit TestEditor (juce::AudioProcessor& p)
        : voq::ScaledEditor (p, "TEST-KIT")
    {
    }

    ~TestEditor() override
    {
        // Once this body ends, ticks and content are destroyed and onTick no longer reaches this
        // override. The timer therefore stops first, and the content leaves its parent while both
        // are still whole.
        stopTimer();
        removeChildComponent (&content);
    }

    void build()
    {
        // The size given here is the design size: the expected scales and proportions in these
        // tests all derive from 1100 by 700.
        content.setSize (1100, 700);
        setContent (&content);
    }

    void onTick() override { ++ticks; }

    juce::Component content;
    int ticks = 0;
};

class ScaledEditorTest : public KitFixture
{
protected:
    // The name contains the identifier that TestEditor passes to its base class, so the two must
    // change together.
    juce::File sizeFile() const { return folder.getChildFile ("window_TEST-KIT.txt"); }

    // Calls the callback directly. The real timer delivers through the message loop, which the
    // tests using this helper do not run, so the tick count is exactly the number of calls made
    // here.
    void tick (TestEditor& editor, int count)
    {
        for (int i = 0; i < count; ++i)
            editor.timerCallback();
    }

    kittest::TestProcessor processor;
};

struct StoredWidthCase
{
    const char* text;
    int width, height;
};

class StoredWidth : public ScaledEditorTest, public ::testing::WithParamInterface<StoredWidthCase>
{
};
} // namespace

TEST_P (StoredWidth, RestoresTheWindowFromTheWidthFile)
{
    // The file has to exist before the editor is created, because the restored size is checked
    // right after build() with no tick in between.
    ASSERT_TRUE (sizeFile().replaceWithText (GetParam().text));
    TestEditor editor (processor);
    editor.build();
    EXPECT_EQ (editor.getWidth(), GetParam().width) << "'" << GetParam().text << "'";
    EXPECT_EQ (editor.getHeight(), GetParam().height) << "'" << GetParam().text << "'";
}

// The height follows from the width as width * 700 / 1100, rounded: 1321 gives 840.64 and so 841,
// and 1200 gives 763.64 and so 764. Widths from 990 to 1760 are accepted, both ends included;
// anything outside falls back to the design size instead of being clamped, as 989 and 1761 show.
// Surrounding white space and trailing letters are tolerated, and a number too long for an int
// also ends at the design size.
INSTANTIATE_TEST_SUITE_P (Cases, StoredWidth,
                          ::testing::Values (StoredWidthCase { "1320", 1320, 840 },
                                             StoredWidthCase { "1321", 1321, 841 },
                                             StoredWidthCase { "1100", 1100, 700 },
                                             StoredWidthCase { "990", 990, 630 },
                                             StoredWidthCase { "989", 1100, 700 },
                                             StoredWidthCase { "1760", 1760, 1120 },
                                             StoredWidthCase { "659", 1100, 700 },
                                             StoredWidthCase { "1761", 1100, 700 },
                                             StoredWidthCase { "abc", 1100, 700 },
                                             StoredWidthCase { "", 1100, 700 },
                                             StoredWidthCase { " 1200\n", 1200, 764 },
                                             StoredWidthCase { "1200px", 1200, 764 },
                                             StoredWidthCase { "-1200", 1100, 700 },
                                             StoredWidthCase { "99999999999999999999", 1100, 700 }));

TEST_F (ScaledEditorTest, NoFileOrAFolderOpensAtDesignSize)
{
    {
        TestEditor editor (processor);
        editor.build();
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));
    }

    // A folder cannot be created while a file has the same name, so the path is cleared first.
    sizeFile().deleteFile();
    ASSERT_TRUE (sizeFile().createDirectory());
    TestEditor editor (processor);
    editor.build();
    EXPECT_EQ (editor.getWidth(), 1100);
}

TEST_F (ScaledEditorTest, DevicesAndPipesOpenAtDesignSizeWithoutWaiting)
{
    for (const bool pipe : { false, true })
    {
        // The second pass needs the path free again, since mkfifo fails when the link from the
        // first pass is still there.
        sizeFile().deleteRecursively();

        if (pipe)
            ASSERT_EQ (::mkfifo (sizeFile().getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (sizeFile(), true));

        // Reading /dev/zero never reaches an end, and opening a pipe for reading normally blocks
        // until a writer appears. An editor that tried either would hang here rather than fail an
        // expectation.
        TestEditor editor (processor);
        editor.build();
        EXPECT_EQ (editor.getWidth(), 1100) << (pipe ? "pipe" : "device");
    }
}

TEST_F (ScaledEditorTest, RestoringTheSizeDoesNotStoreIt)
{
    TestEditor editor (processor);
    editor.build();
    // More than three times the 30 quiet ticks that a pending width needs, so a countdown started
    // by build() would have produced the file.
    tick (editor, 100);
    EXPECT_FALSE (sizeFile().exists());
    EXPECT_EQ (editor.ticks, 100);
}

TEST_F (ScaledEditorTest, WidthIsStoredThirtyQuietTicksAfterTheLastResize)
{
    TestEditor editor (processor);
    editor.build();

    // A drag: a resize every tick for a while, then quiet.
    for (int i = 0; i < 90; ++i)
    {
        // Each change of width restarts the countdown. The loop runs 90 ticks in total, three
        // times the delay, yet no more than one passes between two resizes, so nothing may be
        // written.
        editor.setSize (1100 + 2 * i, 700);
        tick (editor, 1);
        ASSERT_FALSE (sizeFile().exists()) << "tick " << i;
    }

    // This last resize starts the count afresh: 29 ticks are still too few, and the 30th writes
    // the file.
    editor.setSize (1320, 840);
    tick (editor, 29);
    EXPECT_FALSE (sizeFile().exists());
    tick (editor, 1);
    EXPECT_EQ (sizeFile().loadFileAsString(), "1320");

    // Written once: a later quiet period leaves the file alone.
    sizeFile().deleteFile();
    tick (editor, 60);
    EXPECT_FALSE (sizeFile().exists());
}

TEST_F (ScaledEditorTest, ClosingDuringTheCountdownWritesAtOnce)
{
    {
        TestEditor editor (processor);
        editor.build();
        // setSize does not go through the constrainer, so a width under the 990 minimum is
        // accepted. With 5 of 30 ticks elapsed, only the destruction at the end of this scope can
        // write it.
        editor.setSize (880, 560);
        tick (editor, 5);
        EXPECT_FALSE (sizeFile().exists());
    }

    EXPECT_EQ (sizeFile().loadFileAsString(), "880");

    // Closing with nothing pending writes nothing.
    sizeFile().deleteFile();
    {
        TestEditor editor (processor);
        editor.build();
    }
    EXPECT_FALSE (sizeFile().exists());
}

TEST_F (ScaledEditorTest, ContentStaysAtDesignSizeAndIsScaled)
{
    TestEditor editor (processor);
    editor.build();

    for (const auto& [width, scale] : std::vector<std::pair<int, float>> { { 660, 0.6f }, { 1100, 1.0f }, { 1760, 1.6f } })
    {
        // These heights keep the design's proportions, for example 660 by 420 at scale 0.6, so no
        // offset is needed and the translations stay exactly zero.
        editor.setSize (width, juce::roundToInt ((float) width * 700.0f / 1100.0f));
        EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, 1100, 700));
        const auto t = editor.content.getTransform();
        EXPECT_NEAR (t.mat00, scale, 1.0e-6f);
        EXPECT_NEAR (t.mat11, scale, 1.0e-6f);
        EXPECT_EQ (t.mat01, 0.0f);
        EXPECT_EQ (t.mat02, 0.0f);
        EXPECT_EQ (t.mat12, 0.0f);
    }
}

struct ForcedSizeCase
{
    // The scale is the smaller of width / 1100 and height / 700. x and y are the margins that
    // centre the scaled design, and storedWidth is the width of the scaled design, not of the
    // window.
    int width, height;
    float scale, x, y;
    int storedWidth;
};

class ForcedSize : public ScaledEditorTest, public ::testing::WithParamInterface<ForcedSizeCase>
{
};

TEST_P (ForcedSize, OtherProportionsFitTheWholeDesignCentredAndStoreItsWidth)
{
    const auto& c = GetParam();
    {
        TestEditor editor (processor);
        editor.build();
        editor.setSize (c.width, c.height); // as a window manager forces it, past the constrainer

        const auto t = editor.content.getTransform();
        EXPECT_NEAR (t.mat00, c.scale, 1.0e-4f);
        EXPECT_NEAR (t.mat11, c.scale, 1.0e-4f);
        EXPECT_NEAR (t.mat02, c.x, 1.0e-3f);
        EXPECT_NEAR (t.mat12, c.y, 1.0e-3f);

        // Nothing of the design lies outside the window.
        const auto shown = editor.content.getBoundsInParent();
        // The transformed bounds are rounded to whole pixels, so one pixel on each side is allowed
        // for before testing containment.
        EXPECT_TRUE (editor.getLocalBounds().contains (shown.reduced (1))) << shown.toString();
        EXPECT_EQ (editor.contentWidth(), c.storedWidth);
    }
    // Read after the scope has closed, because no tick was sent and the pending width is written
    // on destruction.
    EXPECT_EQ (sizeFile().loadFileAsString(), juce::String (c.storedWidth));
}

// At 1500 by 800 the height decides: 800 / 700 is 1.1429, the design becomes 1257.14 wide, the
// side margins are 121.43 and 1257 is stored. At 1321 by 841 the scaled height is 840.64; that
// fraction of a pixel counts as matching proportions, so y is 0 rather than 0.18.
INSTANTIATE_TEST_SUITE_P (Cases, ForcedSize, ::testing::Values (ForcedSizeCase { 1500, 800, 800.0f / 700.0f, (1500.0f - 1100.0f * 800.0f / 700.0f) / 2.0f, 0.0f, 1257 }, ForcedSizeCase { 1100, 1000, 1.0f, 0.0f, 150.0f, 1100 }, ForcedSizeCase { 1321, 841, 1321.0f / 1100.0f, 0.0f, 0.0f, 1321 }, // within a pixel: by the width
                                                                ForcedSizeCase { 500, 500, 500.0f / 1100.0f, 0.0f, (500.0f - 700.0f * 500.0f / 1100.0f) / 2.0f, 500 }, ForcedSizeCase { 440, 280, 0.4f, 0.0f, 0.0f, 440 }));                                                                         // below the limits: smaller, not clipped

TEST_F (ScaledEditorTest, ConstrainerHoldsLimitsAndAspectRatio)
{
    TestEditor editor (processor);
    editor.build();
    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are 0.9 and 1.6 times the design size on both axes, the same range that a stored
    // width has to lie in.
    EXPECT_EQ (constrainer->getMinimumWidth(), 990);
    EXPECT_EQ (constrainer->getMinimumHeight(), 630);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1760);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1120);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1100.0 / 700.0);

    // The request has a ratio of 1.5 instead of 1.571, so both the maximum size and the aspect
    // ratio have to be enforced to arrive at 1760 by 1120.
    editor.setBoundsConstrained ({ 0, 0, 3000, 2000 });
    EXPECT_EQ (editor.getWidth(), 1760);
    EXPECT_EQ (editor.getHeight(), 1120);
}

TEST_F (ScaledEditorTest, LoadsTheThemeAndInstallsTheKitLookAndFeel)
{
    // The flag starts dark while the file says light, so a light flag after construction shows
    // that the constructor read the file, even before build().
    voq::setLightTheme (false);
    ASSERT_TRUE (folder.getChildFile ("theme.txt").replaceWithText ("light"));
    TestEditor editor (processor);
    EXPECT_TRUE (voq::isLightTheme());
    EXPECT_NE (dynamic_cast<voq::LookAndFeel*> (&editor.getLookAndFeel()), nullptr);
    EXPECT_EQ (editor.getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xffffffff));

    editor.build();
    EXPECT_EQ (&editor.content.getLookAndFeel(), &editor.getLookAndFeel());

    // The background is the palette's, under the (transparent) content.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    // Paints the editor alone, without its children, onto a transparent image, so the pixel found
    // can only come from the editor's own background.
    editor.paint (g);
    EXPECT_EQ (image.getPixelAt (10, 10), voq::lightPalette().background);
}

TEST_F (ScaledEditorTest, TimerRunsOnTheMessageThreadAfterSetContent)
{
    TestEditor editor (processor);
    editor.build();
    EXPECT_TRUE (editor.isTimerRunning());
    // The loop below waits in steps of 50 ms, at most 100 times, so a missing tick fails after
    // about five seconds instead of hanging.
    EXPECT_EQ (editor.getTimerInterval(), 33);

    // Liveness only: wait (up to a generous bound) for the first tick.
    for (int i = 0; i < 100 && editor.ticks == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_GT (editor.ticks, 0);
}

TEST_F (ScaledEditorTest, OnTheDesktopTheSizeIsLimitedToTheScreenItIsOn)
{
    ASSERT_TRUE (sizeFile().replaceWithText ("1760"));
    TestEditor editor (processor);
    editor.build();
    EXPECT_EQ (editor.getWidth(), 1760); // off the desktop nothing limits it

    editor.addToDesktop (0);
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor.getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    int frameWidth = 0, frameHeight = 0;

    if (const auto frame = editor.getPeer()->getFrameSizeIfPresent())
    {
        frameWidth = frame->getLeftAndRight();
        frameHeight = frame->getTopAndBottom();
    }

    // The height limit is turned into a width and rounded down so that the matching height still
    // fits. A usable area of 1280 by 800 without a frame would give min (1760, 1280, 1257) = 1257,
    // whose height rounds to 800.
    const auto expected = juce::jmin (1760, area.getWidth() - frameWidth,
                                      (int) std::floor ((double) (area.getHeight() - frameHeight) * 1100.0 / 700.0));

    EXPECT_EQ (editor.screenWidthLimit(), expected);
    EXPECT_EQ (editor.getWidth(), expected);
    EXPECT_LE (editor.getHeight() + frameHeight, area.getHeight());
    EXPECT_EQ (editor.getConstrainer()->getMaximumWidth(), expected);

    // Dragged larger, it stays on the screen.
    editor.setBoundsConstrained ({ 0, 0, 3000, 1909 });
    EXPECT_LE (editor.getWidth(), expected);
    EXPECT_LE (editor.getHeight() + frameHeight, area.getHeight());
    editor.removeFromDesktop();
}
