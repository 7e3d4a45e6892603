// The spectrum's rectangle as the content declares it.
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
class SpectrumBoundsTest : public EditorFixture
{};

TEST_F (SpectrumBoundsTest, SpectrumSitsInTheDeclaredSpectrumBounds)
{
    EXPECT_EQ (VelnContent::spectrumBounds, juce::Rectangle<float> (31.0f, 119.0f, 698.0f, 318.0f));

    auto& c = openEditor().getContent();
    EXPECT_EQ (c.spectrum.getBounds(), VelnContent::spectrumBounds.toNearestInt());
}
} // namespace
