/*
 * Checks what a processor writes as its saved state and what it takes back from one. The tests run
 * through the public save and restore calls: a processor is set up, its block is saved or built by
 * hand, the block goes into a processor, and the parameters, preset name and noise print are
 * compared. Damaged or foreign blocks must leave the processor as it was, while one bad value or
 * print costs just that item and the rest of the state still applies. A restored print is pending
 * until the next processed block hands it to the engine, so the order of restore, check and
 * processBlock matters.
 */
#include "tests/support/ProcessorHelpers.h"

#include "engine/EngineProbe.h"
#include "processor/NoisePrintText.h"
#include "processor/SavedState.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace testing_processor;

namespace
{
/** The print text written out by hand from its definition: byte count, full stop, then six bits
    per character, least significant bit of byte 0 first. */
juce::String referencePrintText (const std::vector<float>& values)
{
    std::vector<unsigned char> bytes;

    for (float v : values)
    {
        // The float's bits are copied rather than cast, because reading a float through an integer
        // pointer is undefined behaviour.
        juce::uint32 bits;
        std::memcpy (&bits, &v, 4);

        // Shifting gives the low byte first on any host. For example 1.0f is 0x3f800000 and
        // becomes 00 00 80 3f.
        for (int b = 0; b < 4; ++b)
            bytes.push_back ((unsigned char) ((bits >> (8 * b)) & 0xff));
    }

    // Six bits give a value from 0 to 63, which matches the 64 characters here, so the index stays
    // in range. The order is part of the format: moving a character changes the text of existing
    // prints.
    const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const size_t numBits = bytes.size() * 8;
    juce::String text = juce::String ((int) bytes.size()) + ".";

    // Stepping by 6 rounds the character count up. A print of 128 floats has 4096 bits, and the
    // last character starts at bit 4092, which makes 683 characters.
    for (size_t start = 0; start < numBits; start += 6)
    {
        int value = 0;

        for (size_t k = 0; k < 6; ++k)
        {
            const size_t bit = start + k;

            // The last group can reach past the data: from bit 4092 only four bits are real. The
            // range test comes first so that the byte is not read out of bounds, and the missing
            // bits count as zero.
            if (bit < numBits && ((bytes[bit / 8] >> (bit % 8)) & 1) != 0)
                value |= 1 << k;
        }

        text += juce::String::charToString ((juce::juce_wchar) alphabet[value]);
    }

    return text;
}

// Gives null when the block does not hold a readable document, so callers assert on the result
// before using it. The caller owns the tree.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Turns everything that is saved into one string, so a test can show that a restore changed
// nothing by comparing it before and after.
juce::String stateText (VelnProcessor& p)
{
    const auto xml = xmlOf (stateOf (p));
    return xml != nullptr ? xml->toString() : juce::String();
}

/** A saved state of a processor moved away from every default, with a print and a name. */
juce::MemoryBlock richState()
{
    VelnProcessor p;
    setReal (p, "reduction", 27.3f);
    setReal (p, "threshold", -61.2f);
    setReal (p, "sensitivity", 12.5f);
    setReal (p, "smooth", 77.7f);
    setReal (p, "breath", 44.4f);
    setReal (p, "keepBreaths", 0.0f);
    setReal (p, "listen", 1.0f);
    setReal (p, "humCut", 0.0f);
    setReal (p, "auto", 0.0f);
    setReal (p, "quality", 1.0f);
    p.presets.setCurrentName ("My Voice");
    givePrint (p, rampPrint());
    // The processor is destroyed on return and just the block leaves, so a restore from it has
    // nothing but the saved bytes to work from.
    return stateOf (p);
}

// The caller closes the opening tag itself, because the first argument holds both attributes and
// children. For example preset="x"> gives <VOQVELN preset="x"></VOQVELN>; without that > the
// document is not well-formed.
juce::String withRoot (const juce::String& attributesAndChildren, const juce::String& tag = "VOQVELN")
{
    return "<" + tag + " " + attributesAndChildren + "</" + tag + ">";
}

// Valid children for hand-made states. Tests look for reduction at 30 afterwards to tell whether
// the parameters of the state were applied.
const char* const sampleParams = "<PARAM id=\"reduction\" value=\"30.0\"/><PARAM id=\"listen\" value=\"1.0\"/>";
}

TEST (State, BlockLayoutIsMagicLengthTextAndZeroByte)
{
    VelnProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Nine bytes are the fixed cost: four of magic, four of length and one zero at the end. The
    // assert stops the test before the reads below could leave a shorter block.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length counts the text alone, without the eight bytes before it or the zero after it,
    // hence the block size less 9.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Building the string with an explicit length keeps any zero byte inside the text, which the
    // last check then looks for. Without the length the string would end at the first zero.
    const std::string text (reinterpret_cast<const char*> (bytes + 8), length);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
}

TEST (State, DocumentHasRootAttributesInOrderAndOneParamPerParameter)
{
    VelnProcessor p;
    p.presets.setCurrentName ("Noisy Room");
    const auto xml = xmlOf (stateOf (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VOQVELN");
    ASSERT_GE (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), "preset");
    EXPECT_EQ (xml->getAttributeName (1), "noiseprint");
    EXPECT_EQ (xml->getAttributeName (2), "version");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "Noisy Room");
    // An absent attribute also reads as an empty string, so its presence is checked separately. A
    // processor without a print still writes the attribute, with nothing in it.
    EXPECT_TRUE (xml->hasAttribute ("noiseprint"));
    EXPECT_EQ (xml->getStringAttribute ("noiseprint"), "");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.0.1");

    juce::StringArray ids;

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.add (child->getStringAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
    }

    // Both lists are sorted because the order of the parameters is not part of what is promised. A
    // missing, extra or repeated id still makes them differ.
    ids.sort (true);
    juce::StringArray expected (ParamIds::all, ParamIds::count);
    expected.sort (true);
    EXPECT_EQ (ids, expected);
}

TEST (State, PrintTextIsTheMemoryBlockEncodingOfLittleEndianFloats)
{
    const auto print = rampPrint();
    const auto expectedText = referencePrintText (print);
    ASSERT_TRUE (expectedText.startsWith ("512."));
    // Four characters for "512." and 683 for the data, as 4096 bits divided by 6 is 682.7, rounded
    // up.
    ASSERT_EQ (expectedText.length(), 4 + 683);

    EXPECT_EQ (encodeNoisePrint (print.data(), (int) print.size()), expectedText);

    VelnProcessor p;
    givePrint (p, print);
    const auto xml = xmlOf (stateOf (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("noiseprint"), expectedText);

    std::vector<float> decoded;
    ASSERT_TRUE (decodeNoisePrint (expectedText, decoded));
    // Exact comparison is right here, since the text carries the bits of each float and nothing is
    // rounded.
    EXPECT_EQ (decoded, print);
}

TEST (State, RoundTripRestoresEveryParameterTheNameAndThePrint)
{
    const auto saved = richState();

    VelnProcessor q;
    restore (q, saved);

    // Continuous values are compared with a small tolerance, while the switches below must come
    // back exactly as 0 or 1.
    EXPECT_NEAR (raw (q, "reduction"), 27.3f, 1.0e-4f);
    EXPECT_NEAR (raw (q, "threshold"), -61.2f, 1.0e-4f);
    EXPECT_NEAR (raw (q, "sensitivity"), 12.5f, 1.0e-4f);
    EXPECT_NEAR (raw (q, "smooth"), 77.7f, 1.0e-4f);
    EXPECT_NEAR (raw (q, "breath"), 44.4f, 1.0e-4f);
    EXPECT_EQ (raw (q, "keepBreaths"), 0.0f);
    EXPECT_EQ (raw (q, "listen"), 1.0f);
    EXPECT_EQ (raw (q, "humCut"), 0.0f);
    EXPECT_EQ (raw (q, "auto"), 0.0f);
    EXPECT_EQ (raw (q, "quality"), 1.0f);
    EXPECT_EQ (q.presets.currentName(), "My Voice");

    // The print can be read back straight after the restore, although the engine has not taken it
    // yet. The pending flag shows that state, and must be checked before processBlock clears it.
    EXPECT_EQ (publishedPrint (q), rampPrint());
    EXPECT_TRUE (q.engine.loadPrintPending());

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    // A silent block is enough: processing is what moves the pending print into the engine.
    q.processBlock (buffer, midi);
    EXPECT_TRUE (q.engine.hasPrint());
    EXPECT_TRUE (EngineProbe (q.engine).printValid());
    EXPECT_FALSE (q.engine.loadPrintPending());

    // Saving again gives the same document.
    const auto first = xmlOf (saved);
    const auto second = xmlOf (stateOf (q));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    for (auto* attribute : { "preset", "noiseprint", "version" })
        EXPECT_EQ (second->getStringAttribute (attribute), first->getStringAttribute (attribute)) << attribute;

    // False means that the order of attributes is not ignored, so this also catches attributes
    // that were written in another order.
    EXPECT_TRUE (second->isEquivalentTo (first.get(), false));
}

TEST (State, SavingTwiceGivesIdenticalBytes)
{
    VelnProcessor p;
    restore (p, richState());
    const auto a = stateOf (p);
    const auto b = stateOf (p);
    // The blocks are compared byte for byte, so a save must neither change the processor nor write
    // anything that varies from call to call.
    EXPECT_EQ (a, b);
}

TEST (State, EmptyPrintKeepsTheEnginesPrint)
{
    VelnProcessor source; // no print
    setReal (source, "reduction", 31.0f);
    const auto noPrintState = stateOf (source);
    // Confirms the starting point: the state really carries an empty print, otherwise the checks
    // below would prove something else.
    ASSERT_EQ (xmlOf (noPrintState)->getStringAttribute ("noiseprint"), "");

    VelnProcessor p;
    givePrint (p, rampPrint());
    ASSERT_TRUE (p.engine.hasPrint());

    restore (p, noPrintState);
    EXPECT_NEAR (raw (p, "reduction"), 31.0f, 1.0e-4f);
    EXPECT_EQ (publishedPrint (p), rampPrint());
    // Nothing may be queued either, as a pending load would replace the engine's print at the next
    // block.
    EXPECT_FALSE (p.engine.loadPrintPending());
    EXPECT_TRUE (p.engine.hasPrint());

    // Without the attribute at all, the same.
    restore (p, blockFromText (withRoot ("preset=\"x\">" + juce::String (sampleParams))));
    EXPECT_EQ (publishedPrint (p), rampPrint());
    EXPECT_EQ (p.presets.currentName(), "x");
}

TEST (State, PrintsOfTheWrongSizeOrWithBadValuesAreRefusedWithTheReason)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // 127 and 129 lie one either side of the 128 values a print must have, so an off-by-one in the
    // size check shows up.
    std::vector<float> with64 (64, 1.0f), with127 (127, 1.0f), with129 (129, 1.0f);
    std::vector<float> withNan = rampPrint(), withInf = rampPrint(), withNegative = rampPrint();
    // The bad values sit at an inner, the last and the first index, and the reasons expected below
    // name those positions.
    withNan[5] = nan;
    withInf[127] = inf;
    withNegative[0] = -1.0f;
    const auto good = referencePrintText (rampPrint());
    // Cut at the first full stop, because the alphabet contains a full stop too and the data may
    // hold more of them. The body is then joined to false byte counts.
    const auto body = good.fromFirstOccurrenceOf (".", false, false);

    struct Case
    {
        juce::String text;
        const char* why;
    };
    // The counts are bytes, four to a value: 2000000000 bytes are 500000000 values. 513 bytes
    // would round down to 128 values, so that case is told by its bytes. Dropping 100 of 683
    // characters leaves 583, and adding two makes 685.
    const Case cases[] = {
        { encodeNoisePrint (with64.data(), 64), "has 64 values, not 128" },
        { encodeNoisePrint (with127.data(), 127), "has 127 values, not 128" },
        { encodeNoisePrint (with129.data(), 129), "has 129 values, not 128" },
        { encodeNoisePrint (withNan.data(), 128), "has a value that is not a number (value 5 of 0 to 127)" },
        { encodeNoisePrint (withInf.data(), 128), "has an infinite value (value 127 of 0 to 127)" },
        { encodeNoisePrint (withNegative.data(), 128), "has a negative value (value 0 of 0 to 127 is -1)" },
        { "garbage", "does not start with a byte count" },
        { "512", "does not start with a byte count" },
        { "-1." + body, "does not start with a byte count" },
        { "2000000000." + body, "has 500000000 values, not 128" },
        { "513." + body, "is 513 bytes long, not 512" },
        // The framework's decoder fills what the text does not reach with zeros.
        { "512.", "is cut short (0 of its 683 characters)" },
        { good.dropLastCharacters (100), "is cut short (583 of its 683 characters)" },
        { good + "AB", "is longer than a print (685 characters, not 683)" },
        { good.replaceSection (300, 1, "!"), "has a character that is not in the print's alphabet" },
    };

    for (const auto& c : cases)
    {
        VelnProcessor p;
        // The processor gets a print of its own first, so that a refusal is seen as this print
        // surviving, not just as no print arriving.
        const auto own = std::vector<float> (128, 2.0e-6f);
        givePrint (p, own);

        const auto block = blockFromText (withRoot ("preset=\"P\" noiseprint=\"" + c.text + "\">" + juce::String (sampleParams)));
        juce::String error;
        StateWarnings warnings;
        // A refused print is a warning and not a failure: the call still returns true, and the
        // reason goes into the warnings' print text while their list of values stays empty.
        EXPECT_TRUE (p.restoreState (block.getData(), block.getSize(), error, &warnings)) << error;
        EXPECT_TRUE (warnings.print.contains (c.why)) << c.text.substring (0, 40) << ": " << warnings.print;
        EXPECT_TRUE (warnings.values.isEmpty());
        EXPECT_EQ (publishedPrint (p), own) << c.text.substring (0, 40);
        EXPECT_FALSE (p.engine.loadPrintPending());
        // The rest of the state still applies.
        EXPECT_EQ (p.presets.currentName(), "P");
        EXPECT_NEAR (raw (p, "reduction"), 30.0f, 1.0e-4f);

        // A host's restore, which cannot be told, keeps the print as well.
        VelnProcessor host;
        givePrint (host, own);
        restore (host, block);
        EXPECT_EQ (publishedPrint (host), own) << c.text.substring (0, 40);
        EXPECT_EQ (host.presets.currentName(), "P");
    }

    // 512 bytes that are good replace the print, without a warning.
    VelnProcessor p;
    const auto block = blockFromText (withRoot ("noiseprint=\"" + good + "\">"));
    juce::String error;
    StateWarnings warnings;
    // Put there to show that a restore clears old warnings, so a caller may reuse the same object.
    warnings.print = "left over";
    EXPECT_TRUE (p.restoreState (block.getData(), block.getSize(), error, &warnings));
    EXPECT_TRUE (warnings.isEmpty()) << warnings.sentences().joinIntoString ("; ");
    EXPECT_EQ (publishedPrint (p), rampPrint());
    EXPECT_TRUE (p.engine.loadPrintPending());
}

TEST (State, LowerCaseRootIsAcceptedAndSavedBackUnderTheOwnRoot)
{
    VelnProcessor p;
    restore (p, blockFromText (withRoot ("preset=\"Lower\">" + juce::String (sampleParams), "voqveln")));
    EXPECT_EQ (p.presets.currentName(), "Lower");
    EXPECT_NEAR (raw (p, "reduction"), 30.0f, 1.0e-4f);
    EXPECT_EQ (raw (p, "listen"), 1.0f);

    const auto xml = xmlOf (stateOf (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VOQVELN");
}

TEST (State, ForeignRootsChangeNothing)
{
    // One tag extends the accepted root by a character, so a test of the prefix alone would let it
    // through.
    for (auto* tag : { "VOQPRESET", "VOQVELN2", "PARAM", "Parameters" })
    {
        VelnProcessor p;
        p.presets.setCurrentName ("Mine");
        givePrint (p, rampPrint());
        const auto before = stateText (p);

        // The foreign state is complete and differs in name, print and parameters, so applying any
        // of them would change the text compared below.
        restore (p, blockFromText (withRoot ("preset=\"Other\" noiseprint=\"" + referencePrintText (std::vector<float> (128, 5.0f))
                                                 + "\">" + juce::String (sampleParams),
                                             tag)));
        EXPECT_EQ (stateText (p), before) << tag;
        EXPECT_FALSE (p.engine.loadPrintPending());
    }
}

TEST (State, MissingPresetAttributeMeansDefault)
{
    VelnProcessor p;
    p.presets.setCurrentName ("Noisy Room");
    restore (p, blockFromText (withRoot (">" + juce::String (sampleParams))));
    EXPECT_EQ (p.presets.currentName(), "Default");

    // An attribute that is present but empty is taken as it is and gives an empty name; only an
    // absent one falls back to "Default".
    restore (p, blockFromText (withRoot ("preset=\"\">")));
    EXPECT_EQ (p.presets.currentName(), "");
}

TEST (State, MalformedBlocksChangeNothing)
{
    const auto good = richState();
    const auto* g = static_cast<const char*> (good.getData());

    // Copies the good block and overwrites just the length at byte 4, stored low byte first
    // whatever the host, so that each result differs from a valid state in that one field.
    auto withLength = [&] (juce::uint32 length) {
        juce::MemoryBlock b (good);
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (b.getData()) + 4, &le, 4);
        return b;
    };

    juce::MemoryBlock badMagic (good);
    static_cast<char*> (badMagic.getData())[0] = 'X';

    // Covers blocks that end inside or right after the header, and lengths that do not fit the
    // data. 0x80000000 and 0xffffffff turn negative if read as a signed 32-bit number, which a
    // plain "not larger than the block" test would let pass.
    const juce::MemoryBlock blocks[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock (g, 8),
        juce::MemoryBlock (g, 4),
        withLength (0),
        withLength (0x80000000u),
        withLength (0xffffffffu),
        badMagic,
        juce::MemoryBlock (g, good.getSize() / 2), // truncated mid-document
        juce::MemoryBlock ("not a state block at all", 24),
    };

    for (const auto& block : blocks)
    {
        VelnProcessor p;
        p.presets.setCurrentName ("Mine");
        setReal (p, "reduction", 3.0f);
        const auto before = stateText (p);
        restore (p, block);
        EXPECT_EQ (stateText (p), before) << block.getSize();
        EXPECT_FALSE (p.engine.loadPrintPending());
        // These processors were given no print, so the published one must still be empty.
        EXPECT_EQ (publishedPrint (p).size(), 0u);
    }

    // No data at all.
    VelnProcessor p;
    const auto before = stateText (p);
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateText (p), before);
}

TEST (State, ALengthShorterThanTheBlockReadsOnlyThatMuch)
{
    // Text past the stored length is not read: a length that cuts the document makes it invalid.
    const auto good = richState();
    juce::MemoryBlock shortened (good);
    // The XML declaration alone takes 38 characters, so 40 ends before the root tag is complete.
    const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 40);
    std::memcpy (static_cast<char*> (shortened.getData()) + 4, &le, 4);

    VelnProcessor p;
    const auto before = stateText (p);
    restore (p, shortened);
    EXPECT_EQ (stateText (p), before);
}

TEST (State, NonFiniteParamValuesAreIgnoredForThatParameter)
{
    VelnProcessor p;
    setReal (p, "reduction", 11.0f);
    setReal (p, "threshold", -33.0f);
    setReal (p, "sensitivity", 22.0f);
    setReal (p, "smooth", 44.0f);

    // 1e400 is written as an ordinary number but exceeds the range of a double, so it has to be
    // caught after conversion and not by its spelling.
    restore (p, blockFromText (withRoot ("preset=\"N\">"
                                         "<PARAM id=\"reduction\" value=\"nan\"/>"
                                         "<PARAM id=\"threshold\" value=\"inf\"/>"
                                         "<PARAM id=\"sensitivity\" value=\"-inf\"/>"
                                         "<PARAM id=\"smooth\" value=\"1e400\"/>"
                                         "<PARAM id=\"breath\" value=\"12.0\"/>"
                                         "<Other id=\"humCut\" value=\"nan\"/>"))); // bound by id, whatever its tag

    EXPECT_FLOAT_EQ (raw (p, "reduction"), 11.0f);
    EXPECT_FLOAT_EQ (raw (p, "threshold"), -33.0f);
    EXPECT_FLOAT_EQ (raw (p, "sensitivity"), 22.0f);
    EXPECT_FLOAT_EQ (raw (p, "smooth"), 44.0f);
    EXPECT_FLOAT_EQ (raw (p, "breath"), 12.0f);
    // This parameter was not set above, so 1 is the value it started with.
    EXPECT_EQ (raw (p, "humCut"), 1.0f);
    EXPECT_EQ (p.presets.currentName(), "N");

    // The values that stayed are what the next save writes.
    const auto xml = xmlOf (stateOf (p));
    ASSERT_NE (xml, nullptr);

    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (std::isfinite (child->getDoubleAttribute ("value"))) << child->getStringAttribute ("id");

    // And the engine never sees a non-finite snapshot.
    juce::AudioBuffer<float> buffer (2, 2048);
    // A quiet sine rather than silence, so that a bad gain would show in the output samples.
    for (int i = 0; i < 2048; ++i)
        buffer.setSample (0, i, 0.3f * std::sin (0.01f * (float) i));
    buffer.copyFrom (1, 0, buffer, 0, 0, 2048);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (p.engine.params.reductionDb));

    for (int i = 0; i < 2048; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << i;
}

TEST (State, ParamValuesThatAreNotNumbersKeepTheCurrentValueAndAreNotWrittenBack)
{
    struct Case
    {
        const char* id;
        const char* text;
        float before;
        float after;
    };
    // Refused texts have equal before and after values. Cases that are accepted must change the
    // value, because the loop below tells the two kinds apart by that. "12dB" and "1,5" begin with
    // a number, so reading just the leading digits is not enough.
    const Case cases[] = {
        { "reduction", "loud", 11.0f, 11.0f },
        { "reduction", "", 11.0f, 11.0f },
        { "reduction", "0x10", 11.0f, 11.0f },
        { "reduction", "12dB", 11.0f, 11.0f },
        { "reduction", "1,5", 11.0f, 11.0f },
        { "reduction", "- 5", 11.0f, 11.0f },
        { "threshold", "off", -33.0f, -33.0f },
        { "threshold", "-20 dB", -33.0f, -33.0f },
        { "humCut", "yes", 0.0f, 0.0f },
        // Numbers in every decimal form are taken.
        { "reduction", " 12.5 ", 11.0f, 12.5f },
        { "reduction", "+7", 11.0f, 7.0f },
        { "reduction", "2.5e1", 11.0f, 25.0f },
        { "reduction", ".5", 11.0f, 0.5f },
        { "threshold", "-40.", -33.0f, -40.0f },
    };

    for (const auto& c : cases)
    {
        VelnProcessor p;
        setReal (p, c.id, c.before);
        const auto block = blockFromText (withRoot ("preset=\"N\"><PARAM id=\"" + juce::String (c.id) + "\" value=\"" + c.text + "\"/>"));
        juce::String error;
        StateWarnings warnings;

        ASSERT_TRUE (p.restoreState (block.getData(), block.getSize(), error, &warnings)) << error;
        EXPECT_FLOAT_EQ (raw (p, c.id), c.after) << c.id << " = \"" << c.text << "\"";
        EXPECT_EQ (p.presets.currentName(), "N");

        const bool refused = c.before == c.after;
        // Exactly one warning for a refused text and none for an accepted one; the size is
        // asserted before the first entry is read.
        ASSERT_EQ (warnings.values.size(), refused ? 1 : 0) << c.text;

        if (refused)
        {
            EXPECT_EQ (warnings.values[0], "its value of \"" + juce::String (c.id) + "\" is \"" + c.text + "\", which is not a number: the current value is kept");
        }

        // What the next save writes is the value in force, as a number.
        const auto xml = xmlOf (stateOf (p));
        ASSERT_NE (xml, nullptr);
        auto* param = xml->getChildByAttribute ("id", c.id);
        ASSERT_NE (param, nullptr);
        double written = 0.0;
        // The written text goes back through the number parser, so a refused text such as "loud"
        // cannot have been saved again in place of the value in force.
        EXPECT_TRUE (parseParameterNumber (param->getStringAttribute ("value"), written)) << param->getStringAttribute ("value");
        EXPECT_FLOAT_EQ ((float) written, c.after) << c.text;
    }
}

TEST (State, OutOfRangeParamValuesAreClampedAndUnknownIdsSkipped)
{
    VelnProcessor p;
    // Finite values beyond the range go to the nearest end, unlike text that is not a number,
    // which is ignored: 99 becomes 40, -300 becomes -80 and 7 becomes 1. The unknown id stands
    // before "quality" to show that skipping it does not stop the later ones.
    restore (p, blockFromText (withRoot ("preset=\"R\">"
                                         "<PARAM id=\"reduction\" value=\"99\"/>"
                                         "<PARAM id=\"threshold\" value=\"-300\"/>"
                                         "<PARAM id=\"nonsense\" value=\"5\"/>"
                                         "<PARAM id=\"quality\" value=\"7\"/>")));
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 40.0f);
    EXPECT_FLOAT_EQ (raw (p, "threshold"), -80.0f);
    EXPECT_FLOAT_EQ (raw (p, "quality"), 1.0f);
}
