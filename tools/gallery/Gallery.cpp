// veln-gallery: paints every kit widget, in both themes and in their main states, into PNG files.
//
//   veln-gallery [--out <folder>] [--scale <factor>]
//
// Writes gallery-dark.png and gallery-light.png with the application's accents, and
// gallery-kit-dark.png and gallery-kit-light.png with the kit's default accents.
#include "voq/Knob.h"
#include "voq/LookAndFeel.h"
#include "voq/Meter.h"
#include "voq/Switches.h"
#include "voq/Theme.h"
#include <VelnResources.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/support/ParameterHost.h"
#include <iostream>

namespace
{
// Only a holder for the parameters the widgets are bound to.
class GalleryProcessor final : public ParameterHost
{
public:
    // The base class gets the finished layout in the initialiser list, before this object's own
    // construction is complete, which is why makeLayout is static.
    GalleryProcessor()
        : ParameterHost ("GALLERY", makeLayout())
    {
    }

    // The IDs created here are the strings Sheet binds its widgets to, so an ID has to change in
    // both places. The values set here are the states the pictures show, since nothing moves a
    // parameter later.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // The ID doubles as the display name, and each float parameter moves in steps of 0.1.
        const auto addFloat = [&layout] (const char* id, float lo, float hi, float value) {
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                     juce::NormalisableRange<float> (lo, hi, 0.1f), value));
        };

        addFloat ("k0", 0.0f, 100.0f, 0.0f);
        addFloat ("k1", 0.0f, 100.0f, 50.0f);
        addFloat ("k2", 0.0f, 100.0f, 100.0f);
        // In a range of -24 to 24, -12 lies at (-12 + 24) / 48 = 0.25 and 12 at 0.75, which are
        // the positions the captions of the two bipolar knobs name.
        addFloat ("b0", -24.0f, 24.0f, -12.0f);
        addFloat ("b1", -24.0f, 24.0f, 12.0f);
        addFloat ("k3", 0.0f, 100.0f, 50.0f);
        addFloat ("big", 0.0f, 40.0f, 18.0f);
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "t0", 1 }, "t0", true));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "t1", 1 }, "t1", false));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "a0", 1 }, "a0", true));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "a1", 1 }, "a1", false));
        // The last argument is an index into the choices: 1 starts on MID here and 0 starts on
        // LIVE below, as the captions in Sheet say.
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "m", 1 }, "m",
                                                                  juce::StringArray { "LOW", "MID", "HIGH" }, 1));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "q", 1 }, "q",
                                                                  juce::StringArray { "LIVE", "STUDIO" }, 0));
        return layout;
    }
};

juce::String percent (float v) { return juce::String (juce::roundToInt (v)) + " %"; }

juce::String decibels (float v)
{
    // Values that would round to zero at one decimal lose their sign here: -0.04 becomes 0 and is
    // shown with neither plus nor minus.
    if (std::abs (v) < 0.05f)
        v = 0.0f;

    // The sign is chosen separately and the number printed from its absolute value, so a negative
    // value does not get a second minus. The bytes go through CharPointer_UTF8 because a plain
    // char literal given to juce::String must be ASCII.
    const auto sign = v < 0.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) : (v > 0.0f ? "+" : "");
    return sign + juce::String (std::abs (v)) + " dB";
}

// The knob face as it looks under the mouse (the hover state cannot be produced without a pointer).
class HotFace final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        // The position is a constant, not a parameter, and has to agree with the caption "HOVERED
        // 0.5".
        voq::drawKnob (g, getLocalBounds().toFloat(), 0.5f, false, true, true);
    }
};

// Serves two lists in Sheet: in captions the area is the strip the text is drawn in, in cards it
// is the whole panel and the heading strip is derived from it.
struct Caption
{
    juce::Rectangle<float> area;
    juce::String text;
};

// The constructor places the real widgets and records captions and cards; paint() then draws the
// panels and texts from those lists. JUCE paints children after their parent, so the widgets land
// on top of the panels. All coordinates are fixed for a sheet of 1180 x 820.
class Sheet final : public juce::Component
{
public:
    // The widgets are bound to the given state, so it must outlive the sheet. The large knob
    // negates its value for display only: the parameter holds 18 and the text reads as a reduction
    // of 18 dB.
    explicit Sheet (juce::AudioProcessorValueTreeState& state)
        : knob0 (state, "k0", "AT 0", 118, percent),
          knob1 (state, "k1", "AT 0.5", 118, percent),
          knob2 (state, "k2", "AT 1", 118, percent),
          bipolar0 (state, "b0", "BIPOLAR", 118, decibels),
          bipolar1 (state, "b1", "BIPOLAR", 118, decibels),
          disabled (state, "k3", "DISABLED", 118, percent),
          large (state, "big", "REDUCTION", 200, [] (float v) { return decibels (-v); }),
          toggleOn (state, "t0", "KEEP BREATHS"),
          toggleOff (state, "t1", "LISTEN NOISE"),
          autoOn (state, "a0", { "AUTO" }),
          autoOff (state, "a1", { "AUTO" }),
          selector (state, "m", { "LOW", "MID", "HIGH" }, false),
          latency (state, "q", { "LIVE", "STUDIO" }, false),
          left (0), right (1), gear (2),
          inSilent (0, "IN"), inLow (0, "IN"), inMid (0, "IN"), inFull (0, "OUT"), outNoPeak (0, "OUT"),
          grHalf (1, "GR"), grFull (1, "GR")
    {
        // Drawing variants are requested through named properties, here and for the buttons below.
        // The compiler cannot check these names, so a misspelt one still builds.
        bipolar0.slider.getProperties().set ("bipolar", true);
        bipolar1.slider.getProperties().set ("bipolar", true);
        disabled.setEnabled (false);

        juce::Component* small[] { &knob0, &knob1, &knob2, &bipolar0, &bipolar1, &disabled };
        const char* states[] { "0", "0.5", "1", "BIPOLAR 0.25", "BIPOLAR 0.75", "DISABLED" };

        // The columns are 124 apart for knobs 118 wide: x runs 40, 164, ... 660, and the hovered
        // face takes the seventh column at 784.
        for (int i = 0; i < 6; ++i)
            place (*small[i], 40 + i * 124, 80, states[i]);

        // The face has no size of its own, and place() without a size keeps the current one, so it
        // must be set first for the caption to land below it.
        hot.setSize (118, 118);
        place (hot, 40 + 6 * 124, 80, "HOVERED 0.5");
        place (large, 930, 72, "LARGE (200)");

        card (20, 50, 1140, 300, "KNOB");
        card (20, 370, 560, 210, "SWITCHES AND SELECTORS");
        card (600, 370, 560, 210, "METERS");
        card (20, 600, 1140, 200, "BUTTONS, ICONS, THEME SWITCH, LOGO");

        place (toggleOn, 40, 402, "TOGGLE ON", 190, 22);
        place (toggleOff, 40, 452, "TOGGLE OFF", 190, 22);
        place (autoOn, 260, 396, "SEGMENTED ON", 86, 44);
        place (autoOff, 370, 396, "SEGMENTED OFF", 86, 44);
        place (selector, 260, 468, "SELECTOR (MID)", 240, 34);
        place (latency, 40, 510, "SELECTOR (LIVE)", 190, 34);
        place (left, 260, 522, "PREV", 34, 34);
        place (right, 310, 522, "NEXT", 34, 34);
        place (gear, 360, 522, "MENU", 34, 34);
        place (themeToggle, 420, 522, "THEME", 62, 34);

        // inSilent is left out on purpose of its caption "0" and keeps its initial levels. A
        // second value of -1 is used for the meters whose caption gives one number only.
        inLow.setLevels (0.3f, 0.5f);
        inMid.setLevels (0.7f, 0.8f);
        inFull.setLevels (1.0f, 1.0f);
        outNoPeak.setLevels (0.05f, -1.0f);
        grHalf.setLevels (0.4f, 0.9f);
        grFull.setLevels (1.0f, -1.0f);
        voq::Meter* meters[] { &inSilent, &inLow, &inMid, &inFull, &outNoPeak, &grHalf, &grFull };
        const char* levels[] { "0", "0.3 / 0.5", "0.7 / 0.8", "1 / 1", "0.05", "GR 0.4", "GR 1" };

        for (int i = 0; i < 7; ++i)
            place (*meters[i], 620 + i * 76, 396, levels[i], 40, 148);

        const char* buttonTexts[] { "PLAIN", "PRIMARY", "TOGGLED", "DARK" };

        for (int i = 0; i < 4; ++i)
        {
            auto& b = buttons[(size_t) i];
            b.setButtonText (buttonTexts[i]);
            place (b, 40 + i * 176, 632, buttonTexts[i], 160, 44);
        }

        // The indices follow buttonTexts: 1 is PRIMARY, 2 is TOGGLED, 3 is DARK. Reordering the
        // texts means changing these lines too.
        buttons[1].getProperties().set ("primary", true);
        buttons[2].setToggleState (true, juce::dontSendNotification);
        buttons[3].getProperties().set ("dark", true);

        logo = juce::ImageCache::getFromMemory (veln::res::logoPng, veln::res::logoPngSize);
        // The logos and the menu are painted, not placed as components, so their captions are
        // positioned by hand and must follow the rectangles in paint(). The large logo, for
        // example, ends at 690 + 90 = 780 and its caption starts at 782.
        captions.push_back ({ { 40.0f, 782.0f, 225.0f, 14.0f }, "LOGO (RAW, 225 x 90)" });
        captions.push_back ({ { 300.0f, 782.0f, 90.0f, 14.0f }, "90 x 36" });
        captions.push_back ({ { 860.0f, 782.0f, 280.0f, 14.0f }, "POPUP MENU" });

        setSize (1180, 820);
    }

    void paint (juce::Graphics& g) override
    {
        // Palette and theme are read on every paint, which lets one sheet be rendered for each
        // variant in turn.
        const auto& p = voq::palette();
        g.fillAll (p.background);

        g.setColour (p.text);
        voq::drawTrackedText (g, juce::String ("VOQ KIT GALLERY  ") + (voq::isLightTheme() ? "LIGHT" : "DARK"),
                              { 24.0f, 10.0f, 800.0f, 30.0f }, voq::makeFont (16.0f, 2), 3.0f, 33);

        // Panels come before captions and logos, which would otherwise be covered. A heading uses
        // the top 24 units of its card, moved by 16 and 4: the card at (20, 50) has its heading at
        // (36, 54).
        for (const auto& c : cards)
        {
            voq::drawPanel (g, c.area, 14.0f);
            g.setColour (p.textMuted);
            voq::drawTrackedText (g, c.text, c.area.withHeight (24.0f).translated (16.0f, 4.0f), voq::makeFont (10.0f, 2), 2.0f, 33);
        }

        g.setColour (p.textMuted);
        for (const auto& c : captions)
            voq::drawTrackedText (g, c.text, c.area, voq::makeFont (9.5f, 1), 1.0f, 36);

        g.drawImage (logo, { 40.0f, 690.0f, 225.0f, 90.0f }, juce::RectanglePlacement::centred);
        g.drawImage (logo, { 300.0f, 717.0f, 90.0f, 36.0f }, juce::RectanglePlacement::centred);

        drawMenuSample (g, { 860, 640, 280, 124 });
    }

private:
    // Sizes c if w is positive (h is ignored otherwise), then positions it and centres a caption 4
    // below it, 20 wider on each side. A 190 x 22 toggle at (40, 402) gets its caption at (20,
    // 428), 230 wide. The component is not owned, only added as a child.
    void place (juce::Component& c, int x, int y, const juce::String& caption, int w = -1, int h = -1)
    {
        if (w > 0)
            c.setSize (w, h);

        c.setTopLeftPosition (x, y);
        addAndMakeVisible (c);
        const auto b = c.getBounds().toFloat();
        captions.push_back ({ { b.getX() - 20.0f, b.getBottom() + 4.0f, b.getWidth() + 40.0f, 14.0f }, caption });
    }

    void card (int x, int y, int w, int h, const juce::String& text)
    {
        cards.push_back ({ juce::Rectangle<int> (x, y, w, h).toFloat(), text });
    }

    // A real popup menu opens in its own window and would not appear in a snapshot of the sheet,
    // so its parts are drawn by calling the look and feel directly.
    void drawMenuSample (juce::Graphics& g, juce::Rectangle<int> area)
    {
        auto& lf = getLookAndFeel();
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (area.getTopLeft());
        // The clip is given in the menu's own coordinates, so the origin must be moved first. The
        // saved state undoes both at the end.
        g.reduceClipRegion (0, 0, area.getWidth(), area.getHeight());
        lf.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());

        // Each item saves the graphics state again, so y always counts from the top of the menu
        // and not from the previous item.
        const auto item = [&] (int y, const juce::String& text, bool highlighted, bool ticked, bool separator, bool header) {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin ({ 0, y });

            if (header)
                lf.drawPopupMenuSectionHeader (g, { 0, 0, area.getWidth(), 24 }, text);
            else
                lf.drawPopupMenuItem (g, { 0, 0, area.getWidth(), separator ? 10 : 24 }, separator, true, highlighted,
                                      ticked, false, text, {}, nullptr, nullptr);
        };

        // The offsets add up the row heights by hand: rows of 24 from 4 to 76, a separator of 10
        // to 86, and the last row from 88 to 112, inside the height of 124.
        item (4, "FACTORY", false, false, false, true);
        item (28, "Default", false, true, false, false);
        item (52, "Podcast", true, false, false, false);
        item (76, {}, false, false, true, false);
        item (88, "Save preset...", false, false, false, false);
    }

    voq::Knob knob0, knob1, knob2, bipolar0, bipolar1, disabled, large;
    HotFace hot;
    voq::Toggle toggleOn, toggleOff;
    voq::Segmented autoOn, autoOff, selector, latency;
    voq::IconButton left, right, gear;
    voq::ThemeToggle themeToggle;
    voq::Meter inSilent, inLow, inMid, inFull, outNoPeak, grHalf, grFull;
    std::array<juce::TextButton, 4> buttons;
    juce::Image logo;
    std::vector<Caption> cards, captions;
};

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so without the deletion a second run would
    // leave the old picture at the front.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

// Returns 0 when all went well, 1 when the folder or a picture could not be written, and 2 for
// wrong arguments.
int main (int argc, char** argv)
{
    juce::File outFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("gallery");
    float scale = 1.0f;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;

        // An option given last without its value falls through to the usage text. The scale is
        // clamped to 0.25 to 4, so 10 becomes 4 and text that is not a number, read as 0, becomes
        // 0.25.
        if (arg == "--out" && hasValue)
            outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--scale" && hasValue)
            scale = juce::jlimit (0.25f, 4.0f, (float) juce::String (argv[++i]).getDoubleValue());
        else
        {
            std::cerr << "usage: veln-gallery [--out <folder>] [--scale <factor>]\n";
            return 2;
        }
    }

    // JUCE must be initialised before the first component exists and stay so until the last is
    // gone; the block below ends their lives first.
    juce::ScopedJuceInitialiser_GUI juce;
    bool ok = outFolder.createDirectory().wasOk();

    {
        // The order matters: locals are destroyed in reverse, so the sheet goes before the look
        // and feel and the parameters it uses.
        GalleryProcessor processor;
        voq::LookAndFeel lookAndFeel;
        Sheet sheet (processor.state);
        sheet.setLookAndFeel (&lookAndFeel);

        struct Variant
        {
            const char* name;
            bool light;
            juce::uint32 accent, accent2;
        };
        const Variant variants[] {
            { "gallery-dark.png", false, 0xff1fe0a6, 0xff24c9ff },
            { "gallery-light.png", true, 0xff1fe0a6, 0xff24c9ff },
            { "gallery-kit-dark.png", false, 0xff24c9ff, 0xffb46bff },
            { "gallery-kit-light.png", true, 0xff24c9ff, 0xffb46bff },
        };

        for (const auto& v : variants)
        {
            // Theme and accents are shared state outside the sheet, so both are set before the
            // colours are applied, and the widgets are told of the change last, just before the
            // snapshot.
            voq::setLightTheme (v.light);
            voq::accents().accent = juce::Colour (v.accent);
            voq::accents().accent2 = juce::Colour (v.accent2);
            voq::applyThemeColours (lookAndFeel);
            sheet.sendLookAndFeelChange();

            const auto file = outFolder.getChildFile (v.name);
            // The snapshot needs no window on screen. Scale multiplies the pixels, not the layout:
            // 2 gives a picture of 2360 x 1640.
            const bool written = writePng (sheet.createComponentSnapshot (sheet.getLocalBounds(), true, scale), file);
            // The picture is written before the result is combined, so one failure does not keep
            // the remaining variants from being tried.
            ok = ok && written;
            std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
        }

        // JUCE expects that no component still refers to a look and feel when it is destroyed.
        sheet.setLookAndFeel (nullptr);
    }

    return ok ? 0 : 1;
}
