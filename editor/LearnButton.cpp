#include "editor/LearnButton.h"

#include "editor/AudioInputStatus.h"
#include "processor/VelnProcessor.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

#include <cmath>
#include <utility>

namespace
{
/** A learned print as one undo step: undone, the print from before is handed back (or cleared). */
class LearnedPrintChange final : public juce::UndoableAction
{
public:
    LearnedPrintChange (SuppressionEngine& e, bool hadBefore, const noiseprint::Points& before, const noiseprint::Points& after)
        : engine (e), hadPrintBefore (hadBefore), printBefore (before), printAfter (after)
    {
    }

    bool perform() override
    {
        // The engine has the print already when the step is recorded.
        if (! std::exchange (firstPerform, false))
            engine.loadPrint (printAfter);

        return true;
    }

    bool undo() override
    {
        if (hadPrintBefore)
            engine.loadPrint (printBefore);
        else
            engine.clearPrint();

        return true;
    }

    int getSizeInUnits() override { return 2 * noiseprint::numPoints; }

private:
    SuppressionEngine& engine;
    bool hadPrintBefore;
    noiseprint::Points printBefore, printAfter;
    bool firstPerform = true;
};
} // namespace

LearnButton::LearnButton (VelnProcessor& p)
    : processor (p),
      heard (0)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setTitle ("LEARN NOISE"); // then whatever the button reads
}

LearnButton::~LearnButton() = default;

void LearnButton::mouseUp (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();

    if (pos.x < 0 || pos.y < 0 || pos.x >= getWidth() || pos.y >= getHeight())
        return;

    press();
}

void LearnButton::press()
{
    // Read the flag directly: a click between the engine starting and the next tick is refused too.
    if (processor.engine.isLearning())
        return;

    // A muted input would run two seconds of silence and then refuse them: say why at once.
    if (const auto* status = AudioInputStatus::current(); status != nullptr && status->isInputMuted())
    {
        mutedCountdown = 60;
        refreshState();
        return;
    }

    mutedCountdown = 0;
    hadPrintBefore = processor.engine.copyPrint (printBefore);
    heard.reset ((int) std::ceil (2.5 * juce::jmax (8000.0, processor.engine.sampleRate())));
    voiceCheck = {};
    processor.engine.requestLearn();
}

void LearnButton::takeInput (const float* samples, int count)
{
    if (wasLearning || processor.engine.isLearning())
        heard.append (samples, count);
}

void LearnButton::learnEnded()
{
    refused = processor.engine.learnWasRefused();
    voiceCheck = {};

    if (refused)
        return;

    const auto& samples = heard.get();
    voiceCheck = voicecheck::analyse (samples.data(), (int) samples.size(), processor.engine.sampleRate());

    noiseprint::Points learned {};

    if (processor.engine.copyPrint (learned))
    {
        const juce::ScopedLock lock (processor.presets.undoLock); // a host may restore a state meanwhile
        processor.undoManager.beginNewTransaction ("Learn noise");
        processor.undoManager.perform (new LearnedPrintChange (processor.engine, hadPrintBefore, printBefore, learned));
    }
}

void LearnButton::refreshState()
{
    const bool l = processor.engine.isLearning();

    if (wasLearning && ! l)
    {
        learnEnded();
        learnedCountdown = voiceCheck.voiceHeard ? voiceHeardTicks : 60;
    }

    wasLearning = l;

    if (learnedCountdown > 0)
        --learnedCountdown;

    if (mutedCountdown > 0)
        --mutedCountdown;

    // Without audio the engine never takes the request; withdrawn, it cannot start a learn
    // minutes later when a device starts. A few ticks of grace cover a device that is just
    // starting; the exchange tells whether the engine took the request first.
    pendingTicks = processor.engine.learnRequestPending() && ! l ? pendingTicks + 1 : 0;

    if (! audioRunning && pendingTicks >= 3 && processor.engine.withdrawLearnRequest())
    {
        noAudioCountdown = 60;
        pendingTicks = 0;
    }

    if (l)
        noAudioCountdown = 0;
    else if (noAudioCountdown > 0)
        --noAudioCountdown;

    progress = processor.engine.learnProgress.load();

    const auto text = stateText();
    const auto shown = l ? progress : 0.0f;

    // Tells assistive technology, with what the short text leaves out.
    if (text != shownText)
        setTitle (text == "VOICE HEARD" ? juce::String ("VOICE HEARD: LEARN AGAIN IN SILENCE (CTRL+Z BRINGS THE PREVIOUS PRINT BACK)")
                                        : text);

    if (text != shownText || shown != shownProgress)
    {
        shownText = text;
        shownProgress = shown;
        ++tickRepaints;
        repaint();
    }
}

std::unique_ptr<juce::AccessibilityHandler> LearnButton::createAccessibilityHandler()
{
    return voq::makeButtonAccessibility (*this, juce::AccessibilityRole::button, [this] { press(); });
}

void LearnButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void LearnButton::mouseExit (const juce::MouseEvent&) { repaint(); }

namespace
{
struct ShownState
{
    bool learning, refused, voiceHeard;
    int learnedCountdown, noAudioCountdown, mutedCountdown;
};

juce::String textFor (const ShownState& s)
{
    if (s.learning)
        return "LEARNING...";

    if (s.mutedCountdown > 0)
        return "INPUT MUTED";

    if (s.noAudioCountdown > 0)
        return "NO AUDIO";

    if (s.learnedCountdown > 0)
        return s.refused ? "NO INPUT" : (s.voiceHeard ? "VOICE HEARD" : "NOISE LEARNED");

    return "LEARN NOISE";
}
} // namespace

juce::String LearnButton::currentText() const
{
    return textFor ({ processor.engine.isLearning(), refused, voiceCheck.voiceHeard, learnedCountdown, noAudioCountdown, mutedCountdown });
}

juce::String LearnButton::stateText() const
{
    return textFor ({ wasLearning, refused, voiceCheck.voiceHeard, learnedCountdown, noAudioCountdown, mutedCountdown });
}

void LearnButton::paint (juce::Graphics& g)
{
    const auto& a = voq::accents();
    const bool l = processor.engine.isLearning();

    const auto d = (float) juce::jmax (getWidth() - 4, 0);
    const auto e = (float) juce::jmax (getHeight() - 4, 0);

    g.setColour (a.accent.withAlpha (isMouseOver (false) ? 0.45f : 0.3f));
    g.fillRoundedRectangle (0.0f, 0.0f, d + 4.0f, e + 4.0f, 11.0f);

    g.setGradientFill (juce::ColourGradient (a.accent, 2.0f, 2.0f, a.accent2, d + 2.0f, e + 2.0f, false));
    g.fillRoundedRectangle (2.0f, 2.0f, d, e, 10.0f);

    if (l)
    {
        // The part not learned yet stays dark; the bright part grows from the left.
        const auto o = 2.0f + d * juce::jlimit (0.0f, 1.0f, progress);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (o, 2.0f, juce::jmax (d + 2.0f - o, 0.0f), e, 10.0f);
    }

    const auto cy = e / 2.0f + 2.0f;
    g.setColour (juce::Colours::white);
    g.drawEllipse (21.5f, cy - 6.5f, 13.0f, 13.0f, 1.6f);
    g.fillEllipse (25.0f, cy - 3.0f, 6.0f, 6.0f);

    voq::drawTrackedText (g, textFor ({ l, refused, voiceCheck.voiceHeard, learnedCountdown, noAudioCountdown, mutedCountdown }), juce::Rectangle<float> (42.0f, 2.0f, juce::jmax (d + 2.0f - 42.0f, 0.0f), e),
                          voq::makeFont (12.0f, 2), 2.5f, juce::Justification::centred);

    if (showsFocusRing())
        voq::drawFocusRing (g, { 2.0f, 2.0f, d, e }, 10.0f, true);
}
