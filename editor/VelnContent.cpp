/*
 * Lays out the editor's controls, ties them to the processor and keeps the displays current. The
 * constructor connects the callbacks; after that updateDisplays, meant to be called once per tick,
 * pulls the state from the processor, the spectrum and AudioInputStatus, so changes made elsewhere
 * show up without notifications. The background is painted once into an image, which both paint
 * and the spectrum's backdrop draw from. Positions are fixed for a content of 1100 by 700 units,
 * and resized and paintBackground must agree on them. AudioInputStatus may be absent, so each use
 * checks for null.
 */
#include "editor/VelnContent.h"

#include "editor/AudioInputStatus.h"
#include "editor/MicrophonePrint.h"
#include "editor/OptionsMenu.h"
#include "presets/menu/PresetMenu.h"
#include "processor/ParameterLayout.h"
#include "processor/PresetManager.h"
#include "processor/VelnProcessor.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

#include <VelnResources.h>

#include <cmath>

namespace
{
// Level hold and decay of one level meter, once per tick.
void followLevel (float value, float& level, float& peak, int& hold)
{
    // The level jumps up to a louder value and otherwise falls to 86 percent per tick. The peak
    // stands still until the 45th tick below it, then shrinks by a tenth per tick; a value equal
    // to the peak starts the hold again.
    level = juce::jmax (level * 0.86f, value);

    if (value >= peak)
    {
        peak = value;
        hold = 45;
    }
    else
    {
        if (hold > 0)
            --hold;

        if (hold <= 0)
            peak *= 0.9f;
    }
}
} // namespace

VelnContent::VelnContent (VelnProcessor& p, std::function<void()> onThemeChanged)
    : processor (p),
      header (title, "VOCAL NOISE SUPPRESSOR", presetBox, veln::res::logoPng, (size_t) veln::res::logoPngSize),
      spectrum (p),
      learnButton (p),
      autoSwitch (p.parameters, ParamIds::autoMode, juce::StringArray { "AUTO" }),
      qualitySwitch (p.parameters, ParamIds::quality, juce::StringArray { "LIVE", "STUDIO" }, false),
      reductionKnob (p.parameters, ParamIds::reduction, "REDUCTION", 200, reductionText),
      thresholdKnob (p.parameters, ParamIds::threshold, "THRESHOLD", 118, thresholdText),
      sensitivityKnob (p.parameters, ParamIds::sensitivity, "SENSITIVITY", 118, percentText),
      smoothKnob (p.parameters, ParamIds::smooth, "SMOOTH", 118, percentText),
      breathKnob (p.parameters, ParamIds::breath, "BREATH", 118, breathText),
      keepBreathsToggle (p.parameters, ParamIds::keepBreaths, "KEEP BREATHS"),
      listenToggle (p.parameters, ParamIds::listen, "LISTEN NOISE"),
      humCutToggle (p.parameters, ParamIds::humCut, "LOW HUM CUT"),
      compareToggle ("BYPASS TO COMPARE"),
      inMeter (0, "IN"),
      grMeter (1, "GR"),
      outMeter (0, "OUT")
{
    // The quality switch goes to the header and is therefore not in the child list below; the
    // destructor takes it back.
    header.setLeftControl (&qualitySwitch);

    for (auto* child : std::initializer_list<juce::Component*> { &header, &spectrum, &learnButton, &autoSwitch,
                                                                 &reductionKnob, &thresholdKnob, &sensitivityKnob,
                                                                 &smoothKnob, &breathKnob, &keepBreathsToggle,
                                                                 &listenToggle, &humCutToggle, &compareToggle,
                                                                 &inMeter, &grMeter,
                                                                 &outMeter })
        addAndMakeVisible (child);

    paintCheaply (true);

    compareToggle.setOn (p.comparing.load());
    // The learn button listens to the samples the spectrum has already pulled, so it needs no
    // reader of its own on the engine.
    spectrum.onInputSamples = [this] (const float* samples, int count) { learnButton.takeInput (samples, count); };
    compareToggle.onChange = [this] (bool on) { processor.comparing.store (on); };

    setupValueEntry();
    setTooltips();

    // Added hidden, since refreshInputPrompts decides which one shows, and after the other
    // children, so that they lie in front of the spectrum and the meters.
    addChildComponent (inputNotice);
    addChildComponent (mutedBadge);

    // Tab (and a screen reader) goes through the panels in reading order: the header, the left
    // panel (the notice over the spectrum) before the right one, the bottom row, the badge over
    // the meters last. By position alone the prompts fell between the controls beside them.
    int focusOrder = 0;

    // Counting starts at 1 because JUCE takes an order of 0 as none given.
    for (auto* child : std::initializer_list<juce::Component*> { &header, &inputNotice, &reductionKnob, &learnButton,
                                                                 &autoSwitch, &thresholdKnob, &sensitivityKnob,
                                                                 &smoothKnob, &breathKnob, &keepBreathsToggle,
                                                                 &listenToggle, &humCutToggle, &compareToggle,
                                                                 &mutedBadge })
        child->setExplicitFocusOrder (++focusOrder);

    // The status is looked up at the click and not captured, so a pointer from construction time
    // is never used.
    inputNotice.settingsButton.onClick = [] {
        if (auto* status = AudioInputStatus::current())
            status->showAudioSettings();
    };

    mutedBadge.onClick = [this] {
        if (auto* status = AudioInputStatus::current())
            status->unmuteInput();

        // Takes the badge away at once instead of on the next tick.
        refreshInputPrompts();
    };

    refreshInputPrompts();
    refreshPresetName();

    juce::Component::SafePointer<VelnContent> safeThis (this);

    // The click itself can use "this", as the box belongs to this content. The callback handed to
    // the menu may run after the window has closed, so it goes through the SafePointer and then
    // does nothing.
    presetBox.onClick = [this, safeThis] {
        showPresetMenu (processor.presets, &presetBox, [safeThis] {
            if (safeThis != nullptr)
                safeThis->refreshPresetName();
        });
    };

    header.prevButton.onClick = [this] {
        // Refreshed right after the step, so the name follows the click without waiting for a
        // tick.
        processor.presets.step (-1);
        refreshPresetName();
    };

    header.nextButton.onClick = [this] {
        processor.presets.step (1);
        refreshPresetName();
    };

    header.menuButton.onClick = [this] { showOptionsMenu(); };
    // The menu shows the system microphone as its tool last answered: asked now, in the background.
    systemmic::refreshState();
    header.themeToggle.onChange = std::move (onThemeChanged);

    // Comes last because setting the size calls resized, which places the children set up above.
    setSize (1100, 700);
}

VelnContent::~VelnContent()
{
    // The compare switch lives in this window: closing it must not leave the output bypassed.
    processor.comparing.store (false);
    // The header must not keep a pointer to the quality switch while the members are being
    // destroyed.
    header.setLeftControl (nullptr);
}

// Both functions turn typed text into a parameter value: "-18" and "18" both give a reduction of
// 18, and any text containing "off", in either case, gives the lowest threshold.
void VelnContent::setupValueEntry()
{
    // Typed values are read as the read-outs show them: the reduction as the level it takes off
    // (typed with or without its minus sign), a threshold of "OFF" at the bottom of its range.
    reductionKnob.textToValue = [] (const juce::String& text) { return std::abs (voq::Knob::firstNumberIn (text)); };
    thresholdKnob.textToValue = [this] (const juce::String& text) {
        return text.containsIgnoreCase ("off") ? thresholdKnob.slider.getMinimum() : voq::Knob::firstNumberIn (text);
    };
}

// Figures such as 75 Hz and 2 seconds are plain text here: whoever changes the behaviour has to
// change them by hand.
void VelnContent::setTooltips()
{
    reductionKnob.setTooltip ("How far the noise is turned down: more removes more noise, but can colour the voice.");
    thresholdKnob.setTooltip ("Below this input level a gate closes between phrases; OFF keeps the gate open.");
    sensitivityKnob.setTooltip ("How much counts as noise: raise it if noise stays, lower it if the voice thins.");
    smoothKnob.setTooltip ("How slowly the gains move: raise it against a watery residue, lower it for crispness.");
    breathKnob.setTooltip ("How much of a breath stays while the gate is closed (with KEEP BREATHS on).");
    keepBreathsToggle.setTooltip ("Lets breaths through the closed gate at the BREATH level instead of removing them.");
    listenToggle.setTooltip ("Plays what is removed instead of the voice, to hear whether any voice goes with it.");
    humCutToggle.setTooltip ("Cuts mains hum and rumble below 75 Hz before everything else.");
    compareToggle.setTooltip ("Plays the input untouched (delayed to stay in time), to compare before and after.");
    qualitySwitch.setTooltip ("LIVE: low latency, for recording; STUDIO: longer frames and the best quality, for mixing.");
    autoSwitch.setTooltip ("AUTO follows the noise as it changes; off, only the learned noise print is used.");
    learnButton.setTooltip ("Learns the noise from 2 seconds of silence: press it while no one speaks.");
    header.prevButton.setTooltip ("Goes to the previous preset");
    header.nextButton.setTooltip ("Goes to the next preset");
    header.menuButton.setTooltip ("Opens the options: latency, the learned print, undo and redo");
    header.themeToggle.setTooltip ("Switches between the light and the dark look");
    mutedBadge.setTooltip ("Unmutes the input (muted so that speakers near the microphone cannot howl)");
    inputNotice.settingsButton.setTooltip ("Opens the audio settings, to choose the microphone");
    presetBox.setTooltip ("Chooses a preset, or saves, renames or deletes your own");
}

// Shows the current preset's name and marks it as modified once the settings differ from it. Cheap
// to call again at any time, as it only copies the preset manager's state into the box.
void VelnContent::refreshPresetName()
{
    presetBox.setName (processor.presets.currentName());
    presetBox.setModified (processor.presets.differsFromPreset());
}

// Only the header follows the width. The other places are fixed and must stay inside the panels
// drawn by paintBackground: the right panel spans 756 to 1080, and the AUTO switch ends at 1058.
void VelnContent::resized()
{
    header.setBounds (0, 0, getWidth(), 92);
    spectrum.setBounds (spectrumBounds.toNearestInt());
    reductionKnob.setBounds (818, 122, 200, 240);
    learnButton.setBounds (780, 382, 180, 44);
    autoSwitch.setBounds (972, 382, 86, 44);

    voq::Knob* smallKnobs[] = { &thresholdKnob, &sensitivityKnob, &smoothKnob, &breathKnob };

    // Knobs of 118 units at a pitch of 150: they start at 46, 196, 346 and 496, and the last ends
    // at 614, left of the divider at 652.
    for (int i = 0; i < 4; ++i)
        smallKnobs[i]->setBounds (46 + 150 * i, 484, 118, 158);

    keepBreathsToggle.setBounds (684, 492, 190, 22);
    listenToggle.setBounds (684, 530, 190, 22);
    humCutToggle.setBounds (684, 568, 190, 22);
    compareToggle.setBounds (684, 606, 190, 22);

    inMeter.setBounds (878, 490, 40, 148);
    grMeter.setBounds (928, 490, 40, 148);
    outMeter.setBounds (978, 490, 40, 148);

    // Centred on what they cover: the notice on the middle of the left panel (380, 278), the badge
    // on the middle of the three meters (948, 564). Moving a panel or a meter means moving these
    // too.
    inputNotice.setBounds (170, 193, 420, 170);
    mutedBadge.setBounds (872, 541, 152, 46);
}

// Without an AudioInputStatus the input counts as present, so neither prompt shows. A missing
// device brings up the notice and hides the badge even if the input is muted, so the two are never
// visible together.
void VelnContent::refreshInputPrompts()
{
    const auto* status = AudioInputStatus::current();
    const bool device = status == nullptr || status->hasInputDevice();

    if (! device)
        inputNotice.setDeviceName (status->openDeviceName(), status->inputIsUnconnected());

    inputNotice.setVisible (! device);
    mutedBadge.setVisible (device && status != nullptr && status->isInputMuted());
}

void VelnContent::paintCheaply (bool on)
{
    // The background covers every pixel opaquely, so nothing behind the content need be painted,
    // and the spectrum can show it from its own cached picture; it depends only on the theme,
    // the accents and the size, which the spectrum's cache follows.
    setOpaque (on);

    if (on)
        spectrum.setBackdrop ([this] (juce::Graphics& g) {
            // The spectrum draws in its own coordinates: moving the origin back by its position
            // puts the matching part of the whole background under it.
            g.setOrigin (-spectrum.getPosition());
            paint (g);
        });
    else
        spectrum.setBackdrop (nullptr);
}

void VelnContent::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The cache is made in physical pixels: at a scale of 1.5 the 1100 by 700 units become 1650 by
    // 1050. An empty size returns early, as there would be no image to make and the scale factors
    // would divide by zero.
    const auto pw = juce::roundToInt ((float) getWidth() * scale);
    const auto ph = juce::roundToInt ((float) getHeight() * scale);

    if (pw <= 0 || ph <= 0)
        return;

    const bool light = voq::isLightTheme();
    const auto& a = voq::accents();

    // Everything the background depends on is compared here; a new dependency in paintBackground
    // needs a key here as well, or the old picture stays.
    if (! backgroundCache.isValid() || backgroundCache.getWidth() != pw || backgroundCache.getHeight() != ph
        || cachedLight != light || cachedAccent != a.accent || cachedAccent2 != a.accent2)
    {
        backgroundCache = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
        juce::Graphics cacheGraphics (backgroundCache);
        // Uses the rounded pixel size and not the scale itself, so the drawing ends exactly at the
        // image's edge: at 1.333 a width of 1100 becomes 1466 pixels, not 1466.3.
        cacheGraphics.addTransform (juce::AffineTransform::scale ((float) pw / (float) getWidth(),
                                                                  (float) ph / (float) getHeight()));
        paintBackground (cacheGraphics);
        cachedLight = light;
        cachedAccent = a.accent;
        cachedAccent2 = a.accent2;
    }

    // Back at the resolution it was made for, pixel on pixel (see VelnSpectrum::paintVignette).
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale ((float) getWidth() / (float) pw,
                                                                           (float) getHeight() / (float) ph));
}

// Draws in the content's units, whatever the resolution of the target. Runs only when paint renews
// its cache, so anything that changes from tick to tick does not belong here.
void VelnContent::paintBackground (juce::Graphics& g) const
{
    const auto& pal = voq::palette();
    const auto& a = voq::accents();
    const bool light = voq::isLightTheme();
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    g.fillAll (pal.background);

    const auto glow1 = a.accent.withAlpha (light ? 0.16f : 0.13f);
    // A radial gradient whose second point sets the radius: 700 across and 120 down make about 710
    // units. The cast on the zero alpha picks the integer overload, as a plain 0 would fit the
    // float one equally well.
    g.setGradientFill (juce::ColourGradient (glow1, 0.12f * W, 0.0f, glow1.withAlpha ((juce::uint8) 0),
                                             0.12f * W + 700.0f, 120.0f, true));
    g.fillAll();

    const auto glow2 = a.accent2.withAlpha ((juce::uint8) 41);
    g.setGradientFill (juce::ColourGradient (glow2, 0.92f * W, H, a.accent2.withAlpha ((juce::uint8) 0),
                                             0.92f * W + 800.0f, H - 120.0f, true));
    g.fillAll();

    voq::drawPanel (g, { 20.0f, 108.0f, 720.0f, 340.0f }, 14.0f);
    voq::drawPanel (g, { 756.0f, 108.0f, 324.0f, 340.0f }, 14.0f);
    voq::drawPanel (g, { 20.0f, 464.0f, 1060.0f, 184.0f }, 14.0f);

    g.setColour (pal.border);
    // The divider stands in the gap between the last small knob, ending at 614, and the toggles,
    // starting at 684.
    g.fillRect (652, 484, 1, 148);

    g.setColour (pal.textMuted);
    g.setFont (voq::makeFont (10.0f, 2));
    const char* const scale[] = { "0", "-12", "-24", "-48" };

    // The labels start at 1030, to the right of the OUT meter, which ends at 1018.
    for (int i = 0; i < 4; ++i)
        g.drawText (scale[i], juce::Rectangle<float> (1030.0f, 484.0f + 34.0f * (float) i, 40.0f, 14.0f),
                    juce::Justification::centredLeft, true);

    g.setColour (pal.border);
    g.fillRect (0.0f, 664.0f, W, 1.0f);

    g.setColour (pal.textMuted);
    const auto footerFont = voq::makeFont (10.5f, 0);
    // From the rule at 664 down to the bottom at 700, with 26 units free on either side; the limit
    // keeps the width from going negative in a very narrow window.
    const juce::Rectangle<float> footer (26.0f, 664.0f, juce::jmax (W - 52.0f, 0.0f), 36.0f);
    voq::drawTrackedText (g, "ONLY THE VOICE.", footer, footerFont, 3.5f, juce::Justification::centredLeft);
    voq::drawTrackedText (g, juce::String (title) + "   v" + VELN_VERSION, footer, footerFont, 3.5f,
                          juce::Justification::centredRight);
}

// One tick of the display. The processor's state is read anew each time, so the compare switch
// also follows a change of "comparing" made outside this window.
void VelnContent::updateDisplays()
{
    refreshInputPrompts();
    compareToggle.setOn (processor.comparing.load());
    spectrum.refresh();

    // The box follows hand edits, host automation and states restored while the editor is open.
    refreshPresetName();

    // Asked once, after the spectrum's refresh, so that the learn button and the meters act on the
    // same answer within a tick.
    const bool audio = spectrum.isReceivingAudio();
    learnButton.setAudioRunning (audio);
    learnButton.refreshState();

    // A stopped device leaves the engine's last levels behind: the meters fall as in silence.
    const auto in = audio ? processor.engine.inputPeak.load() : 0.0f;
    const auto out = audio ? processor.engine.outputPeak.load() : 0.0f;

    // Fed with zero when no audio runs, so the bars sink at their usual pace instead of dropping.
    followLevel (in, inLevel, inPeak, inPeakHold);
    followLevel (out, outLevel, outPeak, outPeakHold);

    inMeter.setLevels (voq::Meter::gainToPosition (inLevel, -60.0f), voq::Meter::gainToPosition (inPeak, -60.0f));
    outMeter.setLevels (voq::Meter::gainToPosition (outLevel, -60.0f), voq::Meter::gainToPosition (outPeak, -60.0f));

    // 48 dB fill the bar: 12 dB removed gives 0.25, 24 dB gives 0.5, anything beyond 48 stays at
    // 1. A silent input shows nothing removed, as in the spectrum's readout.
    const auto removed = audio && ! spectrum.inputIsSilent() ? juce::jlimit (0.0f, 1.0f, processor.engine.noiseRemovedDb.load() / 48.0f) : 0.0f;
    grMeter.setLevels (removed, -1.0f);

    // The dead band would keep the last few hundredths lit for good once the device has stopped.
    if (! audio)
    {
        grMeter.clear();

        // Waits until both level and peak have sunk, so that clearing does not cut the fall short.
        // From full scale the level needs 46 ticks to get below 0.001, the peak 110 with its hold.
        if (inLevel <= 0.001f && inPeak <= 0.001f)
            inMeter.clear();

        if (outLevel <= 0.001f && outPeak <= 0.001f)
            outMeter.clear();
    }
}

void VelnContent::showOptionsMenu()
{
    auto& p = processor;
    auto menu = buildOptionsMenu (p);

    // A menu draws with its own look-and-feel, not its target's: give it the editor's kit one.
    menu.setLookAndFeel (&header.menuButton.getLookAndFeel());
    juce::Component::SafePointer<juce::Component> button (&header.menuButton);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&header.menuButton),
                        [&p, button] (int result) {
                            // No mouse exit reached the button while the menu was open.
                            if (button != nullptr)
                                button->repaint();

                            handleOptionsMenuResult (p, result);
                        });
}
