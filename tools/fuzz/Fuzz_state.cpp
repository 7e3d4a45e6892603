// setStateInformation with arbitrary bytes. The first byte chooses the form: even, the rest is
// the block as a host would pass it; odd, the rest is XML text wrapped in a well-formed block
// header, so the fuzzer spends its time on the document rather than on the magic number.
#include "FuzzHarness.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::useSandboxHome();
    fuzz::harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;

    auto& h = fuzz::harness();
    h.restoreDefaults();

    const auto* rest = data + 1;
    const auto restSize = size - 1;

    if ((data[0] & 1) == 0)
    {
        h.processor.setStateInformation (rest, (int) restSize);
    }
    else
    {
        juce::MemoryBlock block (restSize + 9, true);
        auto* bytes = static_cast<char*> (block.getData());
        std::memcpy (bytes, "VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) restSize);
        std::memcpy (bytes + 4, &length, 4);

        if (restSize > 0)
            std::memcpy (bytes + 8, rest, restSize);

        h.processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    h.checkUsable();
    return 0;
}
