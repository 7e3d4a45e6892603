#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace voq
{
/** While one of these exists, fonts that name no typeface of their own resolve to the embedded
    Poppins everywhere in the process, also in dialogs and windows that do not use the kit's
    look-and-feel: the framework asks only the default look-and-feel for typefaces. Shared by
    every open editor through juce::SharedResourcePointer; the last one restores the framework's.
*/
class DefaultTypeface final
{
public:
    DefaultTypeface();
    ~DefaultTypeface();

private:
    // Only the typeface choice differs from the framework's own default look-and-feel.
    struct TypefaceLookAndFeel final : juce::LookAndFeel_V4
    {
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    };

    TypefaceLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (DefaultTypeface)
};
} // namespace voq
