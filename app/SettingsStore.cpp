#include "app/SettingsStore.h"

#include "processor/UntrustedXml.h"

namespace veln
{
void SettingsStore::restore (const juce::StringPairArray& values)
{
    {
        const juce::ScopedLock held (getLock());
        getAllProperties().clear();

        for (int i = 0; i < values.size(); ++i)
            getAllProperties().set (values.getAllKeys()[i], values.getAllValues()[i]);
    }

    // Restoring is not a change the file lacks.
    changes.store (0);
}

juce::String SettingsStore::toFileText()
{
    juce::XmlElement document ("PROPERTIES");

    {
        const juce::ScopedLock held (getLock());
        const auto& values = getAllProperties();

        for (int i = 0; i < values.size(); ++i)
        {
            auto* element = document.createNewChildElement ("VALUE");
            const auto& value = values.getAllValues()[i];
            element->setAttribute ("name", values.getAllKeys()[i]);

            // As the framework stores it: text that is an XML document as the element itself.
            // Only the framework's own writing reaches here (the device setup), read with the
            // hardened reader all the same.
            juce::String error;
            std::unique_ptr<juce::XmlElement> xml;

            if (value.trimStart().startsWithChar ('<'))
                xml = parseUntrustedXml (value.toRawUTF8(), value.getNumBytesAsUTF8(), error);

            if (xml != nullptr)
                element->addChildElement (xml.release());
            else
                element->setAttribute ("val", value);
        }
    }

    return document.toString();
}
}
