// veln-icons: makes the application's square desktop icons from the maker's wide logo.
//   veln-icons <logo.png> <output folder> <size>...
// Writes <output folder>/<size>x<size>/apps/voq-veln.png for each size. The icon is the logo's
// emblem: the first block of opaque columns from the left, centred on a transparent square.
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
/** The emblem's bounds: the columns from the first opaque one up to the next fully transparent
    one, and the rows that have opaque pixels in them. The whole image when there is none. */
juce::Rectangle<int> emblemBounds (const juce::Image& logo)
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
juce::Image squareAround (const juce::Image& logo, juce::Rectangle<int> emblem)
{
    const int side = (int) std::ceil (juce::jmax (emblem.getWidth(), emblem.getHeight()) * 1.06);
    juce::Image square (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    juce::Graphics g (square);
    g.drawImageAt (logo, side / 2 - emblem.getCentreX(), side / 2 - emblem.getCentreY());
    return square;
}

/** Area-averaged downscaling (premultiplied), so small icons stay smooth rather than aliased. */
juce::Image scaled (const juce::Image& source, int size)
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
}

int main (int argc, char* argv[])
{
    if (argc < 4)
    {
        std::cerr << "usage: veln-icons <logo.png> <output folder> <size>..." << std::endl;
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto logo = juce::ImageFileFormat::loadFrom (cwd.getChildFile (juce::CharPointer_UTF8 (argv[1])));

    if (! logo.isValid())
    {
        std::cerr << "cannot read the logo " << argv[1] << std::endl;
        return 1;
    }

    const auto square = squareAround (logo.convertedToFormat (juce::Image::ARGB), emblemBounds (logo));
    const auto folder = cwd.getChildFile (juce::CharPointer_UTF8 (argv[2]));

    for (int i = 3; i < argc; ++i)
    {
        const int size = juce::String (argv[i]).getIntValue();

        if (size < 8 || size > 1024)
        {
            std::cerr << "bad icon size " << argv[i] << std::endl;
            return 2;
        }

        const auto file = folder.getChildFile (juce::String (size) + "x" + juce::String (size) + "/apps/voq-veln.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (scaled (square, size), stream))
        {
            std::cerr << "cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
    }

    return 0;
}
