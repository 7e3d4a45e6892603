#include "presets/menu/PresetDialogs.h"

#include "voq/FocusRing.h"

namespace
{
/** Numbers the name field (if any) first and the buttons after it: the window gives its focus to
    the first child in focus order, and the framework numbers only the buttons. Space presses the
    focused button, as Return does. */
void setFocusOrder (juce::AlertWindow& window, juce::TextEditor* field)
{
    if (field != nullptr)
        field->setExplicitFocusOrder (1);

    for (int i = 0; i < window.getNumButtons(); ++i)
    {
        window.getButton (i)->setExplicitFocusOrder (2 + i);
        voq::pressWithSpace (*window.getButton (i));
    }
}

/** Runs the answer's action once the answered dialog is gone. A dialog the action opens would
    otherwise appear while the answered one still holds the keyboard focus, and lose it (and with
    it every key) when that one's window is destroyed. */
void afterThisDialog (std::function<void()> action)
{
    juce::MessageManager::callAsync (std::move (action));
}

void enterModal (juce::AlertWindow* window, juce::Component* target, std::function<void (int)> onResult)
{
    juce::Component::SafePointer<juce::Component> owner (target);

    window->enterModalState (true, juce::ModalCallbackFunction::create ([owner, onResult = std::move (onResult)] (int result) {
                                 onResult (result);

                                 // With a dialog following this one, the window underneath was seen keeping this one's
                                 // picture where the next does not cover it: redraw it.
                                 if (owner != nullptr)
                                     owner->getTopLevelComponent()->repaint();
                             }),
                             true);
}
} // namespace

juce::AlertWindow* makePresetDialog (const juce::String& title, const juce::String& message, juce::Component* target)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, target);

    // The framework gives a screen reader only the title; the message is what the user must hear.
    window->setDescription (message);

    // Menus and dialogs take the kit's colours and fonts from the editor they belong to.
    if (target != nullptr)
        window->setLookAndFeel (&target->getLookAndFeel());

    return window;
}

juce::AlertWindow* showPresetMessage (const juce::String& title, const juce::String& message, juce::Component* target)
{
    auto* window = makePresetDialog (title, message, target);
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    setFocusOrder (*window, nullptr);
    enterModal (window, target, [] (int) {});
    return window;
}

juce::AlertWindow* askPresetQuestion (const juce::String& title, const juce::String& message,
                                      const juce::String& confirmText, juce::Component* target,
                                      std::function<void()> onConfirm)
{
    auto* window = makePresetDialog (title, message, target);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    setFocusOrder (*window, nullptr);

    enterModal (window, target, [onConfirm = std::move (onConfirm)] (int result) {
        if (result == 1 && onConfirm)
            afterThisDialog ([onConfirm] { onConfirm(); });
    });

    return window;
}

juce::AlertWindow* askPresetName (const juce::String& title, const juce::String& message, const juce::String& initialName,
                                  const juce::String& confirmText, juce::Component* target,
                                  std::function<void (const juce::String&)> onConfirm)
{
    auto* window = makePresetDialog (title, message, target);
    window->addTextEditor ("name", initialName, {}, false);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    auto* nameField = window->getTextEditor ("name");
    setFocusOrder (*window, nameField);

    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    enterModal (window, target, [safeWindow, onConfirm = std::move (onConfirm)] (int result) {
        // The dialog is deleted only after its callbacks have run.
        if (result == 1 && onConfirm)
            afterThisDialog ([onConfirm, typed = safeWindow != nullptr ? safeWindow->getTextEditorContents ("name")
                                                                       : juce::String()] { onConfirm (typed); });
    });

    nameField->grabKeyboardFocus();
    return window;
}
