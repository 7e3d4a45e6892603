/*
 * Installs a process-wide default look-and-feel that answers requests for the default sans-serif
 * font from SharedGfx, and takes it back on destruction. Without SharedGfx or its typeface, the
 * framework's own choice applies.
 */
#include "voq/DefaultTypeface.h"
#include "voq/LookAndFeel.h"

namespace voq
{
juce::Typeface::Ptr DefaultTypeface::TypefaceLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto* gfx = SharedGfx::getInstance())
            if (auto typeface = font.isBold() ? gfx->bold : gfx->regular)
                return typeface;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

DefaultTypeface::DefaultTypeface()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // Fonts resolved before keep their cached typeface otherwise.
    juce::Typeface::clearTypefaceCache();
}

DefaultTypeface::~DefaultTypeface()
{
    // Another default may have been set since, and that one must stay.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Typeface::clearTypefaceCache();
}
} // namespace voq
