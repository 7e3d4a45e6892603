#include "editor/VelnSpectrum.h"

#include "processor/ParameterLayout.h"
#include "processor/VelnProcessor.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
constexpr float plotTop = 18.0f;

/** True when drawing is only shifted by whole pixels, so that a whole-unit rectangle is a
    rectangle of whole pixels. */
bool isOnPixelGrid (juce::Graphics& g)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        return false;

    const auto bounds = g.getClipBounds();

    if (bounds.isEmpty())
        return false;

    // Shifted by part of a pixel, the smallest clip holding one unit square spans two pixels.
    const juce::Rectangle<int> probe (bounds.getX(), bounds.getY(), 1, 1);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (probe);
    return g.getClipBounds() == probe;
}

/** Where a software renderer draws: its image's pixel format and the device offset of the
    current origin. JUCE keeps these to itself, so they are read through a derived class's
    access to the renderer's state. */
struct SoftwareTarget
{
    juce::Image::PixelFormat format = juce::Image::UnknownFormat;
    juce::Point<int> offset;
};

std::optional<SoftwareTarget> softwareTarget (juce::Graphics& g)
{
    struct Peek : juce::LowLevelGraphicsSoftwareRenderer
    {
        static const juce::RenderingHelpers::SoftwareRendererSavedState& state (juce::LowLevelGraphicsSoftwareRenderer& r)
        {
            return *(r.*(&Peek::stack)).operator->();
        }
    };

    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (renderer == nullptr)
        return std::nullopt;

    const auto& state = Peek::state (*renderer);

    if (! state.transform.isOnlyTranslated || ! state.image.isValid())
        return std::nullopt;

    return SoftwareTarget { state.image.getFormat(), state.transform.offset };
}

juce::Colour removalColour (bool light)
{
    return juce::Colour (light ? 0xffe0567au : 0xffff6b8bu);
}
} // namespace

VelnSpectrum::VelnSpectrum (VelnProcessor& p)
    : processor (p),
      analyser (p.engine, p.parameters.getRawParameterValue (ParamIds::autoMode))
{
    setInterceptsMouseClicks (false, false);
}

VelnSpectrum::~VelnSpectrum() = default;

float VelnSpectrum::xForFrequency (float hz, float width)
{
    return (std::log10 (juce::jmax (hz, 1.0f)) - std::log10 (20.0f)) / 3.0f * width;
}

float VelnSpectrum::yForDb (float db, float height)
{
    return plotTop - ((db - maxDb) / (maxDb - minDb)) * (height - plotTop);
}

//==============================================================================
void VelnSpectrum::refresh()
{
    if (! analyser.update (getWidth()))
        return;

    ++tickRepaints;
    repaint();
}

//==============================================================================
juce::Path VelnSpectrum::curvePath (const std::vector<float>& columns, bool closed) const
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    juce::Path path;

    for (size_t j = 0; j < columns.size(); ++j)
    {
        const juce::Point<float> point (juce::jmin (2.0f * (float) j, W), yForDb (columns[j], H));

        if (j == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    if (closed && ! columns.empty())
    {
        path.lineTo (W, H);
        path.lineTo (0.0f, H);
        path.closeSubPath();
    }

    return path;
}

void VelnSpectrum::setBackdrop (std::function<void (juce::Graphics&)> paintBeneath)
{
    backdrop = std::move (paintBeneath);
    staticLayer = {};
    hatchLayer = {};

    if (backdrop == nullptr)
        setOpaque (false);

    repaint();
}

void VelnSpectrum::paint (juce::Graphics& g)
{
    const bool light = voq::isLightTheme();
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    const bool withCurves = analyser.isAnalysed() && ! analyser.getVoiceColumns().empty();
    bool hatchDrawn = false;

    // A cached image lands on the very pixels it was drawn on only at one to one scale and a
    // whole-pixel offset; anywhere else it would be resampled, so there everything is drawn.

    if (backdrop != nullptr && isOnPixelGrid (g))
    {
        // The noise curve stays put in most frames, so the hatch over it comes cached too.
        if (withCurves && analyser.hasNoise())
            hatchDrawn = paintCachedHatchLayer (g, removalColour (light).withAlpha (0.3f));

        if (! hatchDrawn)
            paintCachedStaticLayers (g);

        // Every pixel is now painted, so from the next frame on the parents need not be.
        if (! isOpaque())
            setOpaque (true);
    }
    else
    {
        if (isOpaque())
        {
            // The parents left this area out of this frame (the window has just been scaled):
            // paint what they would have, and let them paint it again from the next frame.
            paintBackdrop (g);
            setOpaque (false);
        }

        paintStaticLayers (g, W, H);
    }

    if (withCurves)
        paintCurves (g, W, H, light, ! hatchDrawn);

    layOutTexts (W);
    paintLegend (g, light);
    paintReadout (g, light);

    if (processor.engine.isLearning())
        paintOverlay (g, W, H, light);
}

void VelnSpectrum::paintStaticLayers (juce::Graphics& g, float W, float H)
{
    const auto& p = voq::palette();

    g.setColour (p.inset);
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, W, H), 12.0f);

    if (! voq::isLightTheme())
        paintVignette (g, W, H);

    g.setColour (p.border);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), 12.0f, 1.0f);

    paintGrid (g, W, H);
}

void VelnSpectrum::paintCachedStaticLayers (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    updateStaticLayer();
    g.drawImageAt (staticLayer, 0, 0);
}

bool VelnSpectrum::updateStaticLayer()
{
    const StaticLayerKey key { getBounds(), &voq::palette(), voq::accents().accent, voq::accents().accent2 };

    if (! staticLayer.isValid() || ! (key == staticLayerKey))
    {
        if (staticLayer.isValid() && staticLayer.getBounds() == getLocalBounds())
            staticLayer.clear (staticLayer.getBounds());
        else
            staticLayer = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true, juce::SoftwareImageType());

        // Drawn onto the opaque backdrop, every layer blends exactly as it does on the screen,
        // and the opaque result (so without an alpha channel) is copied there unchanged.
        juce::Graphics layerGraphics (staticLayer);
        paintBackdrop (layerGraphics);
        paintStaticLayers (layerGraphics, (float) getWidth(), (float) getHeight());
        staticLayerKey = key;
        ++staticLayerBuilds;
        return true;
    }

    return false;
}

bool VelnSpectrum::paintCachedHatchLayer (juce::Graphics& g, juce::Colour colour)
{
    const auto target = softwareTarget (g);
    const auto w = getWidth(), h = getHeight();

    if (! target.has_value() || target->offset.x < 0 || target->offset.y < 0 || w <= 0 || h <= 0)
        return false;

    // Kept up to date for the frames without a noise curve, which draw it alone.
    updateStaticLayer();

    const StaticLayerKey key { getBounds(), &voq::palette(), voq::accents().accent, voq::accents().accent2 };
    const auto offset = target->offset;

    if (! hatchLayer.isValid() || hatchLayer.getFormat() != target->format || offset != hatchOffset
        || ! (key == hatchKey) || colour != hatchColour || analyser.getNoiseColumns() != hatchNoise)
    {
        const auto needed = juce::Rectangle<int> (offset.x + w, offset.y + h);

        if (! hatchLayer.isValid() || hatchLayer.getFormat() != target->format || hatchLayer.getBounds() != needed)
            hatchLayer = juce::Image (target->format, needed.getWidth(), needed.getHeight(), false, juce::SoftwareImageType());

        // The same operations in the same order as a direct paint, at the same device offset.
        juce::Graphics layerGraphics (hatchLayer);
        layerGraphics.setOrigin (offset);
        layerGraphics.reduceClipRegion (getLocalBounds());
        paintBackdrop (layerGraphics);
        paintStaticLayers (layerGraphics, (float) w, (float) h);
        paintHatch (layerGraphics, (float) w, (float) h, colour);

        hatchKey = key;
        hatchOffset = offset;
        hatchColour = colour;
        hatchNoise = analyser.getNoiseColumns();
        ++hatchLayerBuilds;
    }

    g.drawImageAt (hatchLayer.getClippedImage ({ offset.x, offset.y, w, h }), 0, 0);
    return true;
}

void VelnSpectrum::paintBackdrop (juce::Graphics& g) const
{
    if (backdrop == nullptr)
        return;

    juce::Graphics::ScopedSaveState state (g);
    backdrop (g);
}

void VelnSpectrum::paintVignette (juce::Graphics& g, float W, float H)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pw = juce::roundToInt (W * scale);
    const auto ph = juce::roundToInt (H * scale);

    if (pw <= 0 || ph <= 0)
        return;

    if (! vignetteCache.isValid() || vignetteCache.getWidth() != pw || vignetteCache.getHeight() != ph)
    {
        vignetteCache = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
        juce::Graphics cacheGraphics (vignetteCache);
        cacheGraphics.addTransform (juce::AffineTransform::scale ((float) pw / W, (float) ph / H));
        cacheGraphics.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, W / 2.0f, H / 2.0f,
                                                             juce::Colours::black.withAlpha (0.55f), 0.0f, 0.0f, true));
        cacheGraphics.fillRoundedRectangle (0.0f, 0.0f, W, H, 12.0f);
    }

    // Drawn back at the resolution it was made for, the image's pixels land one to one on the
    // device's, only shifted by a fraction of one: nearest-neighbour sampling is far cheaper than
    // the filtered kind there, and the gradient is too smooth to show the difference.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (vignetteCache, juce::AffineTransform::scale (W / (float) pw, H / (float) ph));
}

void VelnSpectrum::paintGrid (juce::Graphics& g, float W, float H) const
{
    const auto& p = voq::palette();

    g.setColour (p.grid);

    for (auto f : { 30.0f, 40.0f, 50.0f, 60.0f, 70.0f, 80.0f, 90.0f, 200.0f, 300.0f, 400.0f, 500.0f, 600.0f,
                    700.0f, 800.0f, 900.0f, 2000.0f, 3000.0f, 4000.0f, 5000.0f, 6000.0f, 7000.0f, 8000.0f, 9000.0f })
        g.fillRect (xForFrequency (f, W), plotTop, 1.0f, H - plotTop);

    g.setColour (p.grid.withMultipliedAlpha (1.6f));

    for (auto f : { 100.0f, 1000.0f, 10000.0f })
        g.fillRect (xForFrequency (f, W), plotTop, 1.6f, H - plotTop);

    g.setColour (p.textMuted);
    g.setFont (voq::makeFont (10.0f, 0));

    const std::pair<float, const char*> frequencyLabels[] = { { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" },
                                                              { 500.0f, "500" }, { 1000.0f, "1K" }, { 2000.0f, "2K" },
                                                              { 5000.0f, "5K" }, { 10000.0f, "10K" } };

    for (const auto& [f, text] : frequencyLabels)
        g.drawText (text, juce::Rectangle<float> (xForFrequency (f, W) + 4.0f, H - 20.0f, 40.0f, 14.0f),
                    juce::Justification::centredLeft, true);

    g.setFont (voq::makeFont (10.0f, 0));

    for (auto level : { -20, -40, -60, -80 })
    {
        const auto y = yForDb ((float) level, H);
        g.setColour (p.grid);
        g.fillRect (0.0f, y, W, 1.0f);
        g.setColour (p.textMuted);
        g.drawText (juce::String (level), juce::Rectangle<float> (6.0f, y - 14.0f, 40.0f, 12.0f),
                    juce::Justification::centredLeft, true);
    }
}

void VelnSpectrum::paintHatch (juce::Graphics& g, float W, float H, juce::Colour colour)
{
    const auto area = curvePath (analyser.getNoiseColumns(), true);

    // Above the top of the clip every line is invisible, so each one stops just past it
    // (clear of its end cap).
    const auto top = juce::jlimit (0.0f, H, area.getBounds().getY() - 2.0f);

    juce::Graphics::ScopedSaveState state (g);

    // The lines lie too far apart to share a pixel, so filling several of them as one path
    // gives the pixels of filling them one by one, for one edge table and one clip pass.
    // Every fill's edge table spans all rows of its clip, though a line only shows where it
    // crosses the noise area, usually a low band. On a whole-pixel grid the rows are therefore
    // painted in bands, each with only the lines that come near the area inside it: a line's
    // pixels in a band come out as they do unbanded, and each pixel belongs to one band.
    // Scaled, a band's edge would fall inside a pixel, so there the lines are filled whole,
    // a few at a time (all at once would make rows of hundreds of edges).
    if (! isOnPixelGrid (g))
    {
        g.reduceClipRegion (area);
        g.setColour (colour);
        int count = 0;
        hatchPath.clear();

        for (auto x = -H; x < W; x += 6.0f)
        {
            hatchPath.addLineSegment ({ x, H, x + H - top, top }, 1.6f);

            if (++count % 16 == 0)
            {
                g.fillPath (hatchPath);
                hatchPath.clear();
            }
        }

        if (! hatchPath.isEmpty())
            g.fillPath (hatchPath);

        return;
    }

    // highest[x]: the highest point of the area's top edge within margin of x, raised by
    // reach (half the line's width, a pixel's diagonal and the sampling step, with room to
    // spare), so a line below it at x may touch the area and one above it cannot.
    constexpr float reach = 5.0f;
    constexpr int margin = 9;
    const auto right = (int) std::ceil (W);
    const auto numColumns = (int) analyser.getNoiseColumns().size();
    hatchReach.resize ((size_t) right + 1);

    for (int x = 0; x <= right; ++x)
    {
        const auto first = juce::jlimit (0, numColumns - 1, (x - margin) / 2);
        const auto last = juce::jlimit (0, numColumns - 1, (x + margin + 1) / 2);
        auto highest = H;

        for (int j = first; j <= last; ++j)
            highest = juce::jmin (highest, yForDb (analyser.getNoiseColumns()[(size_t) j], H));

        hatchReach[(size_t) x] = highest - reach;
    }

    // The rows each line may show in: from its highest to its lowest point near the area.
    hatchRows.clear();

    for (auto n = -H; n < W; n += 6.0f)
    {
        // Along the line x = n + t, y = H - t for t from 0 to H - top.
        const auto from = (int) std::floor (juce::jmax (n, (float) -margin));
        const auto to = (int) std::ceil (juce::jmin (n + H - top, W + (float) margin));
        auto firstNear = std::numeric_limits<int>::max(), lastNear = std::numeric_limits<int>::min();

        for (int x = from; x <= to; ++x)
        {
            if (H - ((float) x - n) >= hatchReach[(size_t) juce::jlimit (0, right, x)])
            {
                firstNear = juce::jmin (firstNear, x);
                lastNear = x;
            }
        }

        if (lastNear < firstNear)
            hatchRows.push_back ({ 1, 0 });
        else
            hatchRows.push_back ({ (int) std::floor (H + n - (float) lastNear) - margin,
                                   (int) std::ceil (H + n - (float) firstNear) + margin });
    }

    constexpr int bandHeight = 24;
    const auto firstRow = (int) std::floor (top) - 2;
    const auto lastRow = (int) std::ceil (H) + 2;

    g.setColour (colour);

    for (int band = firstRow; band < lastRow; band += bandHeight)
    {
        juce::Graphics::ScopedSaveState bandState (g);
        g.reduceClipRegion (juce::Rectangle<int> (-2, band, right + 4, bandHeight));
        g.reduceClipRegion (area);

        if (g.isClipEmpty())
            continue;

        hatchPath.clear();
        size_t line = 0;

        for (auto x = -H; x < W; x += 6.0f, ++line)
        {
            const auto rows = hatchRows[line];

            if (rows.first <= band + bandHeight && rows.second >= band)
                hatchPath.addLineSegment ({ x, H, x + H - top, top }, 1.6f);
        }

        g.fillPath (hatchPath);
    }
}

void VelnSpectrum::paintCurves (juce::Graphics& g, float W, float H, bool light, bool withHatch)
{
    const auto& a = voq::accents();
    const auto removal = removalColour (light);

    if (analyser.hasNoise() && withHatch)
        paintHatch (g, W, H, removal.withAlpha (0.3f));

    g.setColour (juce::Colour (light ? 0xff9ea6b8u : 0xff4c5568u).withAlpha ((juce::uint8) 140));
    g.strokePath (curvePath (analyser.getInputColumns(), false),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setGradientFill (juce::ColourGradient (a.accent2.withAlpha (light ? 0.45f : 0.5f), 0.0f, plotTop,
                                             a.accent.withAlpha ((juce::uint8) 0), 0.0f, H, false));
    g.fillPath (curvePath (analyser.getVoiceColumns(), true));

    const auto voiceLine = curvePath (analyser.getVoiceColumns(), false);
    juce::ColourGradient lineGradient (a.accent, 0.0f, 0.0f, a.accent2, W, 0.0f, false);
    lineGradient.multiplyOpacity (0.35f);
    g.setGradientFill (lineGradient);
    g.strokePath (voiceLine, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    lineGradient.multiplyOpacity (2.857143f);
    g.setGradientFill (lineGradient);
    g.strokePath (voiceLine, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (analyser.hasNoise())
    {
        g.setColour (removal);

        // The learned print is a line of its own; AUTO's moving estimate is dashed.
        if (analyser.showsLearnedPrint())
        {
            g.strokePath (curvePath (analyser.getNoiseColumns(), false),
                          juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        else
        {
            const float dashes[] = { 5.0f, 4.0f };
            juce::Path dashed;
            juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createDashedStroke (dashed, curvePath (analyser.getNoiseColumns(), false), dashes, 2);
            g.fillPath (dashed);
        }
    }
}

void VelnSpectrum::paintLegend (juce::Graphics& g, bool light) const
{
    const auto& p = voq::palette();
    const auto& a = voq::accents();
    const auto removal = removalColour (light);
    const float y = 10.0f;
    float x = 14.0f;

    for (int item = 0; item < 3; ++item)
    {
        if (item == 0)
        {
            g.setGradientFill (juce::ColourGradient (a.accent, x, y + 2.0f, a.accent2, x + 10.0f, y + 12.0f, false));
            g.fillRoundedRectangle (x, y + 2.0f, 10.0f, 10.0f, 3.0f);
        }
        else if (item == 1)
        {
            juce::Path outline;
            outline.addRoundedRectangle (x + 0.75f, y + 2.75f, 8.5f, 8.5f, 3.0f);
            g.setColour (removal);

            if (textsLearnedPrint)
            {
                g.strokePath (outline, juce::PathStrokeType (1.5f));
            }
            else
            {
                const float dashes[] = { 2.0f, 2.0f };
                juce::Path dashed;
                juce::PathStrokeType (1.5f).createDashedStroke (dashed, outline, dashes, 2);
                g.fillPath (dashed);
            }
        }
        else
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (juce::Rectangle<float> (x, y + 2.0f, 10.0f, 10.0f).toNearestInt());
            g.setColour (removal.withAlpha ((juce::uint8) 153));

            for (auto s = x - 10.0f; s < x + 10.0f; s += 3.5f)
                g.drawLine (s, y + 12.0f, s + 10.0f, y + 2.0f, 1.2f);
        }

        g.setColour (p.textMuted);
        legendTexts[item].glyphs.draw (g);
        x += 16.0f + legendTexts[item].width + 18.0f;
    }
}

void VelnSpectrum::paintReadout (juce::Graphics& g, bool light) const
{
    const auto& p = voq::palette();
    const auto& a = voq::accents();
    g.setColour (light ? a.accent.interpolatedWith (juce::Colours::black, 0.42f) : a.accent);
    readoutValue.glyphs.draw (g);
    readoutUnit.glyphs.draw (g);

    g.setColour (p.textMuted);
    readoutCaption.glyphs.draw (g);
}

VelnSpectrum::TrackedText VelnSpectrum::layOutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                                           const juce::Font& font, float tracking, int justification)
{
    // Placed exactly as voq::drawTrackedText places it, so drawing the glyphs draws the same.
    TrackedText laidOut;

    if (text.isEmpty())
        return laidOut;

    laidOut.width = voq::trackedTextWidth (text, font, tracking);
    auto x = area.getX();

    if ((justification & juce::Justification::horizontallyCentred) != 0)
        x = area.getX() + (area.getWidth() - laidOut.width) * 0.5f;
    else if ((justification & juce::Justification::right) != 0)
        x = area.getX() + area.getWidth() - laidOut.width;

    const auto baseline = area.getY() + area.getHeight() * 0.5f + (font.getAscent() - font.getDescent()) * 0.5f;
    laidOut.glyphs.addLineOfText (font, text, x, baseline);

    if (tracking != 0.0f)
        for (int k = 1; k < laidOut.glyphs.getNumGlyphs(); ++k)
            laidOut.glyphs.moveRangeOfGlyphs (k, 1, (float) k * tracking, 0.0f);

    return laidOut;
}

void VelnSpectrum::layOutTexts (float W)
{
    // Shaping text costs more than drawing it; the fixed labels are laid out again only when
    // the width moves them, the readout's value only when its text changes.
    if (W != textsWidth || analyser.showsLearnedPrint() != textsLearnedPrint)
    {
        textsWidth = W;
        textsLearnedPrint = analyser.showsLearnedPrint();
        const auto labelFont = voq::makeFont (10.0f, 2);
        const char* const labels[] = { "VOICE", noiseCaption (analyser.showsLearnedPrint()), "REMOVED" };
        float x = 14.0f;

        for (int item = 0; item < 3; ++item)
        {
            legendTexts[item] = layOutTrackedText (labels[item], juce::Rectangle<float> (x + 16.0f, 10.0f, 200.0f, 14.0f),
                                                   labelFont, 1.6f, juce::Justification::centredLeft);
            x += 16.0f + legendTexts[item].width + 18.0f;
        }

        const auto x0 = W - 220.0f;
        const auto unitFont = voq::makeFont (14.0f, 2);
        unitWidth = voq::trackedTextWidth (" dB", unitFont, 0.0f);
        readoutUnit = layOutTrackedText (" dB", juce::Rectangle<float> (x0, 16.0f, 206.0f, 26.0f), unitFont, 0.0f,
                                         juce::Justification::centredRight);
        readoutCaption = layOutTrackedText ("NOISE REMOVED", juce::Rectangle<float> (x0, 42.0f, 206.0f, 14.0f),
                                            voq::makeFont (10.0f, 2), 2.2f, juce::Justification::centredRight);
        readoutValueText = {};
        readoutLayouts.clear();
    }

    const auto& value = analyser.heldReadout();

    if (value != readoutValueText || readoutValueText.isEmpty())
    {
        readoutValueText = value;
        auto laidOut = readoutLayouts.find (value);

        if (laidOut == readoutLayouts.end())
        {
            if (readoutLayouts.size() >= 1024)
                readoutLayouts.clear();

            laidOut = readoutLayouts.emplace (value, layOutTrackedText (value, juce::Rectangle<float> (W - 220.0f, 6.0f, juce::jmax (206.0f - unitWidth, 0.0f), 36.0f),
                                                                        voq::makeFont (30.0f, 2), -0.5f, juce::Justification::centredRight)).first;
        }

        readoutValue = laidOut->second;
    }
}

void VelnSpectrum::paintOverlay (juce::Graphics& g, float W, float H, bool light) const
{
    const auto& p = voq::palette();
    const auto& a = voq::accents();
    const auto bx = W / 2.0f - 150.0f;
    const auto by = H / 2.0f - 35.0f;
    const juce::Rectangle<float> box (bx, by, 300.0f, 70.0f);

    g.setColour (light ? juce::Colours::white.withAlpha (0.92f) : juce::Colour (0xee05080du));
    g.fillRoundedRectangle (box, 12.0f);
    g.setColour (a.accent);
    g.drawRoundedRectangle (box, 12.0f, 1.2f);

    g.setColour (p.text);
    voq::drawTrackedText (g, "LEARNING THE NOISE...", juce::Rectangle<float> (bx, by + 6.0f, 300.0f, 34.0f),
                          voq::makeFont (12.0f, 2), 2.2f, juce::Justification::centred);

    g.setColour (p.textMuted);
    g.setFont (voq::makeFont (11.0f, 0));
    g.drawText ("Stay silent for 2 seconds", juce::Rectangle<float> (bx, by + 34.0f, 300.0f, 18.0f),
                juce::Justification::centred, true);

    g.setColour (p.trackOff);
    g.fillRoundedRectangle (bx + 24.0f, by + 58.0f, 252.0f, 4.0f, 2.0f);

    const auto progress = juce::jlimit (0.0f, 1.0f, processor.engine.learnProgress.load());
    g.setGradientFill (juce::ColourGradient (a.accent, bx + 24.0f, 0.0f, a.accent2, bx + 276.0f, 0.0f, false));
    g.fillRoundedRectangle (bx + 24.0f, by + 58.0f, 252.0f * progress, 4.0f, 2.0f);
}
