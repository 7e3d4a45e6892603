// A state the processor takes is always written back in a form its own reader takes, however
// near the reader's limits it came: the writer escapes what a foreign writer may have left raw
// ('>' as "&gt;", every character past ASCII as a character reference), adds attributes and
// children of its own and a header, so content kept as it came could grow past them.
#include "tests/support/ProcessorHelpers.h"

#include "processor/SavedState.h"

#include <string>

using namespace testing_processor;

namespace
{
std::string repeat (const std::string& piece, size_t times)
{
    std::string text;
    text.reserve (piece.size() * times);

    for (size_t i = 0; i < times; ++i)
        text += piece;

    return text;
}

/** start, then an extra element whose attribute makes the text size bytes long, then end. */
std::string extraOfSize (const std::string& start, size_t size, const std::string& end)
{
    const std::string open = "<extra a=\"", close = "\"/>";
    return start + open + std::string (size - start.size() - open.size() - close.size() - end.size(), 'x') + close + end;
}

bool readsBack (const juce::MemoryBlock& block)
{
    juce::String error;
    return parseSavedState (block.getData(), block.getSize(), error) != nullptr;
}

const std::string ownParameters = "<PARAM id=\"reduction\" value=\"33\"/><PARAM id=\"listen\" value=\"1\"/>";
const std::string nameOfEAcutes = repeat ("\xc3\xa9", 200000); // "é" (2 bytes; written "&#233;", 6)
} // namespace

TEST (StateSize, EveryStateTakenIsWrittenBackReadably)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool extraKept;          // the marker element "extra" is written back
        juce::String presetName; // as restored from the written state
    };

    const std::vector<Case> cases {
        { "a small extra element is kept", "<VOQVELN preset=\"P\">" + ownParameters + "<extra a=\"" + repeat ("x", 1000) + "\"/></VOQVELN>", true, "P" },
        { "an extra element of 900 kB is kept", "<VOQVELN preset=\"P\">" + ownParameters + "<extra a=\"" + repeat ("x", 900000) + "\"/></VOQVELN>", true, "P" },
        { "raw '>' that the writer escapes 4 times as long", "<VOQVELN preset=\"P\">" + ownParameters + "<extra a=\"" + repeat (">", 300000) + "\"/></VOQVELN>", false, "P" },
        { "characters past ASCII that the writer writes as references",
          "<VOQVELN preset=\"P\">" + ownParameters + "<extra a=\"" + repeat ("\xe2\x82\xac", 200000) + "\"/></VOQVELN>", false, "P" },
        { "a document of the largest size taken, to which the writer adds its header and attributes",
          extraOfSize ("<VOQVELN preset=\"P\">" + ownParameters, maxSavedStateBytes, "</VOQVELN>"), false, "P" },
        { "64 root attributes, to which the writer adds the print and the version",
          [] {
              std::string text = "<VOQVELN preset=\"P\"";

              for (int i = 0; i < 63; ++i)
                  text += " x" + std::to_string (i) + "=\"1\"";

              return text + ">" + ownParameters + "<extra/></VOQVELN>";
          }(),
          false, "P" },
        { "9997 elements, to which the tree adds the parameters missing",
          "<VOQVELN preset=\"P\">" + ownParameters + "<extra/>" + repeat ("<e/>", 9993) + "</VOQVELN>", false, "P" },
        { "a preset name of 200000 characters past ASCII", "<VOQVELN preset=\"" + nameOfEAcutes + "\">" + ownParameters + "<extra/></VOQVELN>", false,
          juce::String (juce::CharPointer_UTF8 (repeat ("\xc3\xa9", 1024).c_str())) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (c.text.size(), maxSavedStateBytes);

        VelnProcessor p;
        juce::String error;
        StateWarnings warnings;
        ASSERT_TRUE (p.restoreState (c.text.data(), c.text.size(), error, &warnings)) << error;
        EXPECT_NEAR (raw (p, "reduction"), 33.0f, 1.0e-4f);
        EXPECT_EQ (raw (p, "listen"), 1.0f);

        const auto written = stateOf (p);
        EXPECT_TRUE (readsBack (written)) << written.getSize() << " bytes";

        if (! readsBack (written))
            continue;

        EXPECT_EQ (std::string ((const char*) written.getData(), written.getSize()).find ("<extra") != std::string::npos, c.extraKept);
        // What is left out is said where the state was taken.
        EXPECT_EQ (warnings.values.isEmpty(), c.extraKept) << warnings.sentences().joinIntoString ("; ");

        VelnProcessor q;
        ASSERT_TRUE (q.restoreState (written.getData(), written.getSize(), error, &warnings)) << error;
        EXPECT_TRUE (warnings.isEmpty()) << warnings.sentences().joinIntoString ("; ");
        EXPECT_NEAR (raw (q, "reduction"), 33.0f, 1.0e-4f);
        EXPECT_EQ (raw (q, "listen"), 1.0f);
        EXPECT_EQ (q.presets.currentName(), c.presetName);
        EXPECT_TRUE (stateOf (q) == written) << "a second round trip changes the state";
    }
}

TEST (StateSize, ANameTheWriterCannotCarryIsCutOrCleanedWhenSaved)
{
    // Names reach the preset manager from preset files too, whose names may hold what XML
    // cannot carry: U+FFFF is written as a reference the reader refuses (control characters the
    // reader takes back from theirs).
    const juce::String longName = juce::String (juce::CharPointer_UTF8 (repeat ("\xe2\x82\xac", 400000).c_str()));
    const struct
    {
        juce::String name, written;
    } cases[] = {
        { "Plain", "Plain" },
        { "Tab\tand line\nend", "Tab\tand line\nend" },
        { juce::String ("Bell") + juce::String::charToString (7) + "ed", juce::String ("Bell") + juce::String::charToString (7) + "ed" },
        { juce::String ("No") + juce::String::charToString (0xffff) + "n", "Non" },
        { longName, longName.substring (0, 1024) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.substring (0, 20));
        VelnProcessor p;
        setReal (p, "reduction", 21.0f);
        p.presets.setCurrentName (c.name);
        const auto written = stateOf (p);
        EXPECT_TRUE (readsBack (written)) << written.getSize() << " bytes";

        if (! readsBack (written))
            continue;

        VelnProcessor q;
        juce::String error;
        ASSERT_TRUE (q.restoreState (written.getData(), written.getSize(), error)) << error;
        EXPECT_EQ (q.presets.currentName(), c.written);
        EXPECT_NEAR (raw (q, "reduction"), 21.0f, 1.0e-4f);
    }
}

TEST (StateSize, ContentThatOnlyLaterGrowsPastALimitIsLeftOutWhenSaved)
{
    // A parameter's element with the most attributes taken and no value: it fits as it came, but
    // once the parameter moves the tree gives it a value, one attribute too many.
    std::string text = "<VOQVELN preset=\"P\">" + ownParameters + "<PARAM id=\"smooth\"";

    for (int i = 0; i < 63; ++i)
        text += " x" + std::to_string (i) + "=\"1\"";

    text += "/><extra/></VOQVELN>";

    VelnProcessor p;
    juce::String error;
    StateWarnings warnings;
    ASSERT_TRUE (p.restoreState (text.data(), text.size(), error, &warnings)) << error;
    EXPECT_TRUE (warnings.isEmpty()) << warnings.sentences().joinIntoString ("; ");
    auto written = stateOf (p);
    ASSERT_TRUE (readsBack (written));
    EXPECT_NE (std::string ((const char*) written.getData(), written.getSize()).find ("x62="), std::string::npos) << "kept while it fits";

    setReal (p, "smooth", 70.0f);
    written = stateOf (p);
    ASSERT_TRUE (readsBack (written)) << written.getSize() << " bytes";
    EXPECT_EQ (std::string ((const char*) written.getData(), written.getSize()).find ("x62="), std::string::npos);

    VelnProcessor q;
    ASSERT_TRUE (q.restoreState (written.getData(), written.getSize(), error)) << error;
    EXPECT_NEAR (raw (q, "smooth"), 70.0f, 1.0e-4f);
    EXPECT_NEAR (raw (q, "reduction"), 33.0f, 1.0e-4f);
    EXPECT_EQ (q.presets.currentName(), "P");
}
