/*
 * Keeps a pointer to the current status without owning it, null until set, and recognises JACK
 * inputs by device type and channel count.
 */
#include "editor/AudioInputStatus.h"

namespace
{
AudioInputStatus* currentStatus = nullptr; // message thread only
}

AudioInputStatus* AudioInputStatus::current() noexcept { return currentStatus; }
void AudioInputStatus::setCurrent (AudioInputStatus* status) noexcept { currentStatus = status; }

bool AudioInputStatus::inputsAreUnconnected (const juce::String& deviceType, int inputChannels) noexcept
{
    return deviceType == "JACK" && inputChannels > 0;
}
