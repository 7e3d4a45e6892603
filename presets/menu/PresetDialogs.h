#pragma once

// The preset menu's dialogs, all alike: a kit-styled window at the component the user acted on,
// entered modally without blocking and deleted when dismissed.

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A dialog with the title and message, no icon, the look-and-feel of target (the editor's kit),
    not yet shown. */
juce::AlertWindow* makePresetDialog (const juce::String& title, const juce::String& message, juce::Component* target);

/** Shows a message with one "OK" button (Return or Escape close it). */
juce::AlertWindow* showPresetMessage (const juce::String& title, const juce::String& message, juce::Component* target);

/** Asks before an action: confirmText (result 1, Return) then "CANCEL" (result 0, Escape).
    onConfirm runs only for the first, on a later message, once the dialog is gone. */
juce::AlertWindow* askPresetQuestion (const juce::String& title, const juce::String& message,
                                      const juce::String& confirmText, juce::Component* target,
                                      std::function<void()> onConfirm);

/** Asks for a name: a text field "name" holding initialName, focused with its text selected so
    typing replaces it, then confirmText (result 1, Return) and "CANCEL" (result 0, Escape).
    onConfirm gets the field's text, only for the first, on a later message, once the dialog is gone. */
juce::AlertWindow* askPresetName (const juce::String& title, const juce::String& message, const juce::String& initialName,
                                  const juce::String& confirmText, juce::Component* target,
                                  std::function<void (const juce::String&)> onConfirm);
