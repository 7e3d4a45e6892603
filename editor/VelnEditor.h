#pragma once

#include "editor/VelnContent.h"
#include "voq/ScaledEditor.h"

#include <memory>

class VelnProcessor;

/** The plug-in's editor: the scaled kit editor with the application's accents and one VelnContent. */
class VelnEditor final : public voq::ScaledEditor
{
public:
    explicit VelnEditor (VelnProcessor& processor);
    ~VelnEditor() override;

    /** A new editor for processor: the factory the plug-in entry point hands the processor. */
    static juce::AudioProcessorEditor* create (VelnProcessor& processor);

    void onTick() override;

    /** Ctrl+Z undoes the last change, Ctrl+Shift+Z and Ctrl+Y redo it; other keys go to the kit. */
    bool keyPressed (const juce::KeyPress& key) override;

    VelnContent& getContent() noexcept { return *content; }

private:
    void onThemeChanged();

    std::unique_ptr<VelnContent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnEditor)
};
