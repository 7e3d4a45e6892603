#pragma once

// The application's square icon, made from the maker's wide logo: its emblem (the first block of
// opaque columns from the left) centred on a transparent square. Shared by the build's desktop
// icons (veln-icons, app/desktop/MakeIcons.cpp) and the window's icon.
#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace veln::icon
{
/** The emblem's bounds: the columns from the first opaque one up to the next fully transparent
    one, and the rows that have opaque pixels in them. The whole image when there is none. */
inline juce::Rectangle<int> emblemBounds (const juce::Image& logo)
{
    const juce::Image::BitmapData pixels (logo, juce::Image::BitmapData::readOnly);
    auto columnHasInk = [&] (int x, int& top, int& bottom) {
        bool ink = false;
        for (int y = 0; y < logo.getHeight(); ++y)
        {
            if (pixels.getPixelColour (x, y).getAlpha() > 8)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y + 1);
                ink = true;
            }
        }
        return ink;
    };

    int top = logo.getHeight(), bottom = 0, left = -1, right = logo.getWidth();

    for (int x = 0; x < logo.getWidth(); ++x)
    {
        const bool ink = columnHasInk (x, top, bottom);

        if (ink && left < 0)
            left = x;
        else if (! ink && left >= 0)
        {
            right = x;
            break;
        }
    }

    if (left < 0)
        return logo.getBounds();

    return { left, top, right - left, bottom - top };
}

/** The square piece of the logo around the emblem, with a small margin. */
inline juce::Image squareAround (const juce::Image& logo, juce::Rectangle<int> emblem)
{
    const int side = (int) std::ceil (juce::jmax (emblem.getWidth(), emblem.getHeight()) * 1.06);
    juce::Image square (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    juce::Graphics g (square);
    g.drawImageAt (logo, side / 2 - emblem.getCentreX(), side / 2 - emblem.getCentreY());
    return square;
}

/** Area-averaged downscaling (premultiplied), so small icons stay smooth rather than aliased. */
inline juce::Image scaled (const juce::Image& source, int size)
{
    juce::Image result (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const double step = (double) source.getWidth() / size;

    for (int ty = 0; ty < size; ++ty)
    {
        for (int tx = 0; tx < size; ++tx)
        {
            const double x0 = tx * step, x1 = x0 + step, y0 = ty * step, y1 = y0 + step;
            double sum[4] {}, area = 0.0;

            for (int sy = (int) y0; sy < juce::jmin ((int) std::ceil (y1), source.getHeight()); ++sy)
            {
                const double wy = juce::jmin (y1, sy + 1.0) - juce::jmax (y0, (double) sy);

                for (int sx = (int) x0; sx < juce::jmin ((int) std::ceil (x1), source.getWidth()); ++sx)
                {
                    const double w = wy * (juce::jmin (x1, sx + 1.0) - juce::jmax (x0, (double) sx));
                    const auto c = in.getPixelColour (sx, sy);
                    const double a = c.getFloatAlpha();
                    sum[0] += w * a;
                    sum[1] += w * a * c.getFloatRed();
                    sum[2] += w * a * c.getFloatGreen();
                    sum[3] += w * a * c.getFloatBlue();
                    area += w;
                }
            }

            const double alpha = area > 0.0 ? sum[0] / area : 0.0;
            auto channel = [&] (double premultiplied) { return alpha > 0.0 ? (float) (premultiplied / area / alpha) : 0.0f; };
            out.setPixelColour (tx, ty, juce::Colour::fromFloatRGBA (channel (sum[1]), channel (sum[2]), channel (sum[3]), (float) alpha));
        }
    }

    return result;
}

/** The square icon at size x size pixels. */
inline juce::Image fromLogo (const juce::Image& logo, int size)
{
    return scaled (squareAround (logo.convertedToFormat (juce::Image::ARGB), emblemBounds (logo)), size);
}
} // namespace veln::icon
