#include "voq/ScaledEditor.h"
#include "voq/Theme.h"

#include "base/SafeFiles.h"

#include <cmath>

namespace voq
{
ScaledEditor::ScaledEditor (juce::AudioProcessor& owner, juce::String productTitle)
    : juce::AudioProcessorEditor (owner),
      title (std::move (productTitle))
{
    loadTheme (lookAndFeel);
    setLookAndFeel (&lookAndFeel);

    // paint() fills every pixel the content leaves, so nothing behind the editor is painted.
    setOpaque (true);

    // The editor holds the keyboard focus when no control does, so the first Tab reaches the
    // first control wherever the window got its focus from; Tab then cycles through its controls.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

bool ScaledEditor::keyPressed (const juce::KeyPress& key)
{
    // Keys the controls leave pass through here too; only Tab while no control has the focus
    // (the editor has it, or a window without focus still receives keys) is handled.
    if (key.getKeyCode() != juce::KeyPress::tabKey || (hasKeyboardFocus (true) && ! hasKeyboardFocus (false)))
        return false;

    auto traverser = createKeyboardFocusTraverser();
    const auto controls = traverser != nullptr ? traverser->getAllComponents (this) : std::vector<juce::Component*>();

    if (controls.empty())
        return false;

    // Moving on from the other end gives the first (or last) control the focus as Tab gives it,
    // so that it shows its ring.
    const bool forward = ! key.getModifiers().isShiftDown();
    auto* otherEnd = forward ? controls.back() : controls.front();
    otherEnd->grabKeyboardFocus();
    otherEnd->moveKeyboardFocusToSibling (forward);
    return true;
}

ScaledEditor::~ScaledEditor()
{
    stopTimer();

    // Closing the window during the countdown must not lose the last width.
    if (sizeDirty)
        writeWidth();

    releaseWindowsUsingLookAndFeel();
    setLookAndFeel (nullptr);
}

void ScaledEditor::releaseWindowsUsingLookAndFeel()
{
    // Menus and dialogs opened from the editor draw with its look-and-feel but live on the desktop
    // on their own, and a dismissed one is deleted only on a later message. The editor can go first
    // (a host closing it with a menu open): dismiss them and let them fall back to the default.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);

        if (window == nullptr || window == this || &window->getLookAndFeel() != &lookAndFeel)
            continue;

        window->setLookAndFeel (nullptr);

        if (window->isCurrentlyModal (false))
            window->exitModalState (0);

        window->setVisible (false);
    }
}

juce::File ScaledEditor::windowSizeFile (const juce::String& productTitle)
{
    return settingsFolder().getChildFile ("window_" + productTitle + ".txt");
}

int ScaledEditor::readStoredWidth (const juce::String& productTitle)
{
    juce::MemoryBlock bytes;
    juce::String error;

    if (! readFileBounded (windowSizeFile (productTitle), maxKitFileBytes, bytes, error))
        return designWidth;

    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()).trim();

    // A leading decimal integer; anything else reads as 0. Capped so long digit runs can't overflow.
    auto* p = text.toRawUTF8();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin ((juce::int64) 1000000000, value * 10 + (*p - '0'));

    if (negative)
        value = -value;

    return value >= minWidth && value <= maxWidth ? (int) value : designWidth;
}

juce::AffineTransform ScaledEditor::contentTransform (int width, int height)
{
    const auto byWidth = (float) width / (float) designWidth;

    // A host or window manager may force other proportions (or a size below the limits): the
    // whole design is then fitted inside and centred instead of being cut off at the bottom.
    // Within a pixel of the design's proportions it is scaled by the width alone, as always.
    if (std::abs ((float) height - byWidth * (float) designHeight) <= 1.0f)
        return juce::AffineTransform::scale (byWidth);

    const auto scale = juce::jmin (byWidth, (float) height / (float) designHeight);
    return juce::AffineTransform::scale (scale).translated (((float) width - scale * (float) designWidth) * 0.5f,
                                                            ((float) height - scale * (float) designHeight) * 0.5f);
}

int ScaledEditor::contentWidth() const
{
    return juce::roundToInt (contentTransform (getWidth(), getHeight()).mat00 * (float) designWidth);
}

void ScaledEditor::writeWidth()
{
    // The width the design is shown at: a window forced to other proportions stores the width
    // that opens it again in the shape the content had. A failed write (a full disk) leaves the
    // previous width as it was.
    juce::String error;
    writeTextFileAtomically (windowSizeFile (title), juce::String (contentWidth()), error);
}

void ScaledEditor::setContent (juce::Component* newContent)
{
    content = newContent;

    if (content != nullptr)
    {
        // A click between the controls leaves the keyboard focus where it was.
        content->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (content);
    }

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const auto width = readStoredWidth (title);
    const auto height = (int) std::nearbyint ((float) width * (float) designHeight / (float) designWidth);
    setSize (width, height);

    sizeRestored = true;
    startTimer (timerIntervalMs);
}

void ScaledEditor::paint (juce::Graphics& g)
{
    // Scaled, the content is transformed, and a window does not look through a transform for
    // opaque children to leave out: an opaque content covers all but the margins of a forced
    // shape and the edges where it ends between pixels, so only those are filled.
    if (content != nullptr && content->isVisible() && content->isOpaque())
    {
        const auto covered = content->getLocalBounds().toFloat().transformedBy (content->getTransform());
        const auto inner = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                                                                     (int) std::floor (covered.getRight()),
                                                                     (int) std::floor (covered.getBottom()));

        if (! inner.isEmpty())
            g.excludeClipRegion (inner);
    }

    g.fillAll (palette().background);
}

void ScaledEditor::resized()
{
    if (content == nullptr)
        return;

    content->setBounds (0, 0, designWidth, designHeight);
    content->setTransform (contentTransform (getWidth(), getHeight()));

    if (sizeRestored)
    {
        sizeDirty = true;
        saveCountdown = saveDelayTicks;
    }
}

int ScaledEditor::screenWidthLimit() const
{
    auto* top = getTopLevelComponent();

    if (top == nullptr || ! top->isOnDesktop())
        return maxWidth;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());

    if (display == nullptr)
        return maxWidth;

    // What the window holds around the editor (a title bar, the wrapper's bar) and the frame
    // the window manager draws around it.
    auto extraWidth = top->getWidth() - getWidth();
    auto extraHeight = top->getHeight() - getHeight();

    if (auto* peer = top->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
        {
            extraWidth += frame->getLeftAndRight();
            extraHeight += frame->getTopAndBottom();
        }

    const auto area = display->userArea;
    const auto byHeight = (int) std::floor ((double) (area.getHeight() - extraHeight) * designWidth / designHeight);
    return juce::jlimit (200, maxWidth, juce::jmin (area.getWidth() - extraWidth, byHeight));
}

void ScaledEditor::fitToScreen()
{
    if (content == nullptr || ! isResizable())
        return;

    const auto limit = screenWidthLimit();
    const auto lower = juce::jmin (minWidth, limit);
    const auto heightFor = [] (int w) { return (int) std::nearbyint ((float) w * (float) designHeight / (float) designWidth); };

    if (auto* c = getConstrainer(); c != nullptr && (c->getMaximumWidth() != limit || c->getMinimumWidth() != lower))
    {
        setResizeLimits (lower, heightFor (lower), limit, heightFor (limit));
        c->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    }

    if (getWidth() > limit)
        setSize (limit, heightFor (limit));
}

void ScaledEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    fitToScreen();
}

void ScaledEditor::timerCallback()
{
    onTick();

    // The window may have moved to another screen.
    if (--ticksToScreenCheck <= 0)
    {
        ticksToScreenCheck = 30;
        fitToScreen();
    }

    if (sizeDirty && saveCountdown > 0)
    {
        if (--saveCountdown == 0)
        {
            writeWidth();
            sizeDirty = false;
        }
    }
}
} // namespace voq
