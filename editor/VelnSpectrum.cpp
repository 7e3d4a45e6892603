#include "editor/VelnSpectrum.h"

#include "processor/ParameterLayout.h"
#include "processor/VelnProcessor.h"
#include "voq/LookAndFeel.h"
#include "voq/Theme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float plotTop = 18.0f;

/** True when drawing is only shifted by whole pixels, so that a whole-unit rectangle is a
    rectangle of whole pixels: no scale on the device and no transform between the view and its
    top-level component other than a whole-unit shift. Read from the components rather than from
    the clip, which a repaint of a few bands leaves without a known pixel to probe. */
bool isOnPixelGrid (juce::Graphics& g, const juce::Component& view)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
        return false;

    for (auto* c = &view; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isTransformed())
            continue;

        const auto t = c->getTransform();

        if (! t.isOnlyTranslation() || t.getTranslationX() != std::floor (t.getTranslationX())
            || t.getTranslationY() != std::floor (t.getTranslationY()))
            return false;
    }

    return true;
}

/** The scale from the view's units to device pixels (1 when only translated). */
float deviceScale (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

/** Draws a picture made at device resolution (scale units to a pixel) onto whole device
    pixels: the nearest ones to where the view's origin lands, without resampling. */
void drawDevicePicture (juce::Graphics& g, const juce::Image& picture, float scale)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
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

namespace
{
/** The view as a screen reader meets it: static text whose name is the readout's caption and value. */
class ReadoutAccessibility final : public juce::AccessibilityHandler
{
public:
    ReadoutAccessibility (juce::Component& view, std::function<juce::String()> readout)
        : juce::AccessibilityHandler (view, juce::AccessibilityRole::staticText),
          current (std::move (readout))
    {
    }

    juce::String getTitle() const override
    {
        const auto value = current();
        return value.isEmpty() ? juce::String ("NOISE REMOVED") : "NOISE REMOVED " + value + " dB";
    }

private:
    std::function<juce::String()> current;
};
}

std::unique_ptr<juce::AccessibilityHandler> VelnSpectrum::createAccessibilityHandler()
{
    return std::make_unique<ReadoutAccessibility> (*this, [this] { return analyser.heldReadout(); });
}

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
    repaintChanges();
}

juce::RectangleList<int> VelnSpectrum::takeTickRepaintArea()
{
    auto area = tickRepaintArea;
    tickRepaintArea.clear();
    return area;
}

void VelnSpectrum::askRepaint (juce::Rectangle<int> area)
{
    area = area.getIntersection (getLocalBounds());

    if (area.isEmpty())
        return;

    tickRepaintArea.add (area);
    repaint (area);
}

void VelnSpectrum::repaintChanges()
{
    // A voice moves its curves by a few pixels per tick, while a whole frame of the view costs
    // every pixel of the gradient fill, the hatch and the layers beneath. Below both the old and
    // the new curve the fill and the hatch are the same (their gradient and picture are fixed to
    // the view), so each band of columns repaints only the heights its curves have moved through,
    // widened by the widest stroke; the rest of the view keeps its pixels.
    const auto& voice = analyser.getVoiceColumns();
    const auto& input = analyser.getInputColumns();
    const auto& noise = analyser.getNoiseColumns();
    const auto& readout = analyser.heldReadout();
    const auto n = voice.size();

    const bool whole = ! shown.valid || shown.bounds != getBounds() || shown.analysed != analyser.isAnalysed()
                       || shown.hasNoise != analyser.hasNoise() || shown.learnedPrint != analyser.showsLearnedPrint()
                       || shown.learning || analyser.isLearning() || shown.voice.size() != n || shown.input.size() != input.size()
                       || shown.noise.size() != noise.size() || input.size() != n || noise.size() != n;

    if (whole)
    {
        askRepaint (getLocalBounds());
    }
    else
    {
        const auto W = (float) getWidth(), H = (float) getHeight();

        // The value, its unit and caption, right-aligned in the top right corner.
        if (readout != shown.readout)
            askRepaint (juce::Rectangle<float> (W - 232.0f, 0.0f, 232.0f, 62.0f).getSmallestIntegerContainer());

        // The dashed estimate lays its dashes along the curve's length: a change moves every dash
        // after it. The solid learned print changes only near a moved column.
        const bool dashed = analyser.hasNoise() && ! analyser.showsLearnedPrint();
        size_t firstNoiseChange = n;

        if (dashed)
            for (size_t j = 0; j < n; ++j)
                if (noise[j] != shown.noise[j])
                {
                    firstNoiseChange = j;
                    break;
                }

        // A stroke reaches less than 6 units from its vertices (a 1.6 unit mitered dash's
        // longest miter: 4.8 units beyond the edge of the line), anti-aliasing one more; the lines
        // of the vertices up to five columns (ten units) away reach into a band.
        constexpr float reach = 7.0f;
        constexpr size_t neighbours = 5;
        const auto xAt = [W] (size_t j) { return juce::jmin (2.0f * (float) j, W); };
        bands.clear();

        for (size_t start = 0; start < n; start += (size_t) bandColumns)
        {
            const auto end = std::min (n, start + (size_t) bandColumns);
            const auto lo = start >= neighbours ? start - neighbours : 0;
            const auto hi = std::min (n, end + neighbours);
            float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();

            const auto include = [&] (const std::vector<float>& now, const std::vector<float>& before, bool moved) {
                for (auto j = lo; j < hi && ! moved; ++j)
                    moved = now[j] != before[j];

                if (! moved)
                    return;

                for (auto j = lo; j < hi; ++j)
                {
                    const auto a = yForDb (now[j], H), b = yForDb (before[j], H);
                    top = std::min ({ top, a, b });
                    bottom = std::max ({ bottom, a, b });
                }
            };

            include (voice, shown.voice, false);
            include (input, shown.input, false);

            if (analyser.hasNoise())
                include (noise, shown.noise, dashed && hi > firstNoiseChange);

            if (top > bottom)
                continue;

            const auto left = start == 0 ? 0.0f : xAt (start);
            const auto right = end == n ? W : xAt (end);
            bands.push_back (juce::Rectangle<float>::leftTopRightBottom (left, top - reach, right, bottom + reach).getSmallestIntegerContainer());
        }

        // Every drawing call of a frame is clipped to the whole repainted area, at a cost that
        // grows with its number of rectangles: neighbouring bands are joined where that adds the
        // least area, down to a few rectangles.
        while (bands.size() > maxRepaintRectangles)
        {
            size_t best = 0;
            int bestGrowth = std::numeric_limits<int>::max();

            for (size_t i = 0; i + 1 < bands.size(); ++i)
            {
                const auto joined = bands[i].getUnion (bands[i + 1]);
                const auto growth = joined.getWidth() * joined.getHeight() - bands[i].getWidth() * bands[i].getHeight()
                                    - bands[i + 1].getWidth() * bands[i + 1].getHeight();

                if (growth < bestGrowth)
                {
                    bestGrowth = growth;
                    best = i;
                }
            }

            bands[best] = bands[best].getUnion (bands[best + 1]);
            bands.erase (bands.begin() + (std::ptrdiff_t) best + 1);
        }

        for (const auto& band : bands)
            askRepaint (band);
    }

    shown.valid = true;
    shown.bounds = getBounds();
    shown.analysed = analyser.isAnalysed();
    shown.hasNoise = analyser.hasNoise();
    shown.learnedPrint = analyser.showsLearnedPrint();
    shown.learning = analyser.isLearning();
    shown.voice = voice;
    shown.input = input;
    shown.noise = noise;
    shown.readout = readout;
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

    // A cached image lands on the very pixels it was drawn on only at one to one scale and a
    // whole-pixel offset. Anywhere else the fixed layers come from a picture at device
    // resolution placed on the nearest whole pixels, with and without a backdrop alike (a
    // direct paint there would cost a resampled vignette and every layer on every frame).
    const bool onGrid = isOnPixelGrid (g, *this);

    if (backdrop != nullptr && onGrid)
    {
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

        if (onGrid)
            paintStaticLayers (g, W, H);
        else
            paintScaledStaticLayers (g);
    }

    if (withCurves && analyser.hasNoise())
        paintHatch (g, removalColour (light).withAlpha (0.3f));

    if (withCurves)
        paintCurves (g, W, H, light);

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

void VelnSpectrum::paintScaledStaticLayers (juce::Graphics& g)
{
    const auto scale = deviceScale (g);
    const auto pw = (int) std::ceil ((float) getWidth() * scale);
    const auto ph = (int) std::ceil ((float) getHeight() * scale);

    if (pw <= 0 || ph <= 0)
        return;

    const ScaledLayerKey key { getLocalBounds(), scale, &voq::palette(), voq::accents().accent, voq::accents().accent2 };

    if (! scaledLayer.isValid() || ! (key == scaledLayerKey))
    {
        scaledLayer = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
        juce::Graphics layerGraphics (scaledLayer);
        layerGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintStaticLayers (layerGraphics, (float) getWidth(), (float) getHeight());
        scaledLayerKey = key;
    }

    drawDevicePicture (g, scaledLayer, scale);
}

void VelnSpectrum::paintHatch (juce::Graphics& g, juce::Colour colour)
{
    // The hatch is a picture of its lines over the whole view, drawn once per size, scale and
    // colour, and shown through the noise area: a moving curve costs one clip and one copy
    // instead of hundreds of lines. The lines lie too far apart to share a pixel, so they are
    // filled as a few paths.
    const auto scale = deviceScale (g);
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto pw = (int) std::ceil (W * scale);
    const auto ph = (int) std::ceil (H * scale);

    if (pw <= 0 || ph <= 0)
        return;

    if (! hatchLayer.isValid() || hatchLayer.getWidth() != pw || hatchLayer.getHeight() != ph
        || hatchScale != scale || hatchColour != colour || hatchSize != getLocalBounds())
    {
        hatchLayer = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
        juce::Graphics layerGraphics (hatchLayer);
        layerGraphics.addTransform (juce::AffineTransform::scale (scale));
        layerGraphics.setColour (colour);
        juce::Path lines;
        int count = 0;

        for (auto x = -H; x < W; x += 6.0f)
        {
            lines.addLineSegment ({ x - 2.0f, H + 2.0f, x + H + 2.0f, -2.0f }, 1.6f); // through (x, H)

            if (++count % 16 == 0)
            {
                layerGraphics.fillPath (lines);
                lines.clear();
            }
        }

        if (! lines.isEmpty())
            layerGraphics.fillPath (lines);

        hatchScale = scale;
        hatchColour = colour;
        hatchSize = getLocalBounds();
        ++hatchLayerBuilds;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (curvePath (analyser.getNoiseColumns(), true));
    drawDevicePicture (g, hatchLayer, scale);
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

    const std::pair<float, const char*> frequencyLabels[] = { { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" }, { 1000.0f, "1K" }, { 2000.0f, "2K" }, { 5000.0f, "5K" }, { 10000.0f, "10K" } };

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

void VelnSpectrum::paintCurves (juce::Graphics& g, float W, float H, bool light)
{
    const auto& a = voq::accents();
    const auto removal = removalColour (light);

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
                                                                        voq::makeFont (30.0f, 2), -0.5f, juce::Justification::centredRight))
                          .first;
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
