/*
 * Checks the text form in which a noise print is handed over, and the file it is read from. The
 * text is a header line, a name line and then one value per line; the tests encode a known print,
 * decode it intact or damaged, and compare the results. Refused text must leave the caller's print
 * and name untouched and give an error message. The last two tests go beyond memory: one changes
 * environment variables, the other creates entries in a temporary folder.
 */
#include "engine/PrintHandoff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every third value is raised, so neighbours differ clearly and a shifted or swapped value breaks
// equality: the print starts 7.5e-9, 2e-9, 3e-9, 3e-8.
noiseprint::Points rampPrint()
{
    noiseprint::Points p {};

    for (int i = 0; i < noiseprint::numPoints; ++i)
        p[(size_t) i] = 1.0e-9f * (float) (i + 1) * (i % 3 == 0 ? 7.5f : 1.0f);

    return p;
}

bool decodeText (const std::string& text, noiseprint::Points& points, std::string& name, std::string& error)
{
    return printhandoff::decode (text.data(), text.size(), points, name, error);
}

// The text of a good file with one value line replaced (or removed when replacement is empty).
std::string withValueLine (int index, const std::string& replacement)
{
    auto text = printhandoff::encode (rampPrint(), "Room");
    size_t pos = 0;

    // Skips the header, the name line and index values; index 0 therefore lands on the third line
    // of the text.
    for (int line = 0; line < index + 2; ++line)
        pos = text.find ('\n', pos) + 1;

    const auto end = text.find ('\n', pos);
    // The replaced span includes the line's newline, so an empty replacement removes the line
    // altogether and leaves one value too few.
    text.replace (pos, end - pos + 1, replacement.empty() ? std::string() : replacement + "\n");
    return text;
}
} // namespace

TEST (PrintHandoff, RoundTripKeepsEveryValueAndTheName)
{
    const auto print = rampPrint();
    const auto text = printhandoff::encode (print, "Podcast \xc3\xa9");

    noiseprint::Points decoded {};
    std::string name, error;
    ASSERT_TRUE (decodeText (text, decoded, name, error)) << error;
    // Exact float equality: the text has to carry enough digits for each value to come back bit
    // for bit.
    EXPECT_EQ (decoded, print);
    EXPECT_EQ (name, "Podcast \xc3\xa9");
}

TEST (PrintHandoff, NamesLoseControlCharactersAndAreCutAtACharacterBoundary)
{
    noiseprint::Points decoded {};
    std::string name, error;

    // A raw newline would end the name line early and push the rest of the name in among the
    // values.
    ASSERT_TRUE (decodeText (printhandoff::encode (rampPrint(), "a\nb\tc"), decoded, name, error)) << error;
    EXPECT_EQ (name, "a b c");

    std::string longName (printhandoff::maxNameBytes - 1, 'x');
    longName += "\xc3\xa9\xc3\xa9"; // the first two-byte character straddles the limit
    // Only the first byte of that character would fit, so it is dropped whole and the name ends
    // one byte short of the limit.
    ASSERT_TRUE (decodeText (printhandoff::encode (rampPrint(), longName), decoded, name, error)) << error;
    EXPECT_EQ (name, std::string (printhandoff::maxNameBytes - 1, 'x'));
}

TEST (PrintHandoff, DamagedTextIsRefusedWhole)
{
    const auto good = printhandoff::encode (rampPrint(), "Room");
    // Each case spoils a good text in one respect. "empty line" removes a value and appends a bare
    // newline, so the number of lines still fits and only the blank one can give it away.
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        { "empty", "" },
        { "other header", "VOQ-VELN noise print 2\n" + good.substr (good.find ('\n') + 1) },
        { "no name line", good.substr (0, good.find ('\n') + 1) },
        { "cut off in the values", good.substr (0, good.size() / 2) },
        { "127 values", withValueLine (5, "") },
        { "129 values", good + "1e-9\n" },
        { "nan", withValueLine (3, "nan") },
        { "inf", withValueLine (3, "inf") },
        { "negative", withValueLine (0, "-1e-9") },
        { "too large for a float", withValueLine (7, "1e60") },
        { "text after a number", withValueLine (2, "1e-9x") },
        { "leading space", withValueLine (2, " 1e-9") },
        { "empty line", withValueLine (9, "") + "\n" },
        { "control character in the name", "VOQ-VELN noise print 1\nname=a\x01" + good.substr (good.find ('\n', good.find ('\n') + 1)) },
        { "beyond the size limit", good + std::string (printhandoff::maxFileBytes, '\n') },
    };

    for (const auto& c : cases)
    {
        noiseprint::Points points {};
        // Marker values that the good text does not contain. Many cases have a valid first value,
        // so a decoder that stored values while still parsing would overwrite points[0] and be
        // caught.
        points.fill (0.5f);
        std::string name = "kept", error;
        EXPECT_FALSE (decodeText (c.text, points, name, error)) << c.what;
        EXPECT_FALSE (error.empty()) << c.what;
        EXPECT_EQ (points[0], 0.5f) << c.what;
        EXPECT_EQ (name, "kept") << c.what;
    }
}

TEST (PrintHandoff, PathFollowsXdgDataHomeThenHome)
{
    const char* savedData = std::getenv ("XDG_DATA_HOME");
    const std::string savedHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";

    // The environment is shared by the whole process, so both variables are read first and set
    // again at the end; EXPECT lets the test reach that end after a failure.
    setenv ("XDG_DATA_HOME", "/data/user", 1);
    EXPECT_EQ (printhandoff::defaultPath(), "/data/user/voq-veln/microphone-print.txt");
    // A relative XDG_DATA_HOME is ignored, as the XDG specification asks, and HOME decides.
    setenv ("XDG_DATA_HOME", "relative", 1);
    setenv ("HOME", "/home/u", 1);
    EXPECT_EQ (printhandoff::defaultPath(), "/home/u/.local/share/voq-veln/microphone-print.txt");
    unsetenv ("XDG_DATA_HOME");
    unsetenv ("HOME");
    // With neither variable there is no path at all; readFile refuses the empty string, as the
    // next test checks.
    EXPECT_EQ (printhandoff::defaultPath(), "");

    if (savedData != nullptr)
        setenv ("XDG_DATA_HOME", savedData, 1);
    setenv ("HOME", savedHome.c_str(), 1);
}

TEST (PrintHandoff, ReadFileRefusesWhatIsNotASmallRegularFile)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array, and dir is
    // copied from it only afterwards.
    char folder[] = "/tmp/veln-handoff-XXXXXX";
    ASSERT_NE (mkdtemp (folder), nullptr);
    const std::string dir (folder);

    const auto good = printhandoff::encode (rampPrint(), "Room");
    // The temporary stream closes at the end of the statement, so the content is on file before it
    // is read.
    std::ofstream (dir + "/good.txt") << good;
    std::ofstream (dir + "/huge.txt") << good << std::string (printhandoff::maxFileBytes, ' ');
    // Nothing ever writes to this pipe: a plain blocking open for reading would hang the test here
    // instead of failing it.
    ASSERT_EQ (mkfifo ((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ (mkdir ((dir + "/folder").c_str(), 0700), 0);

    noiseprint::Points points {};
    std::string name, error;
    EXPECT_TRUE (printhandoff::readFile (dir + "/good.txt", points, name, error)) << error;
    EXPECT_EQ (points, rampPrint());

    for (const char* bad : { "/missing.txt", "/huge.txt", "/fifo", "/folder" })
    {
        // Cleared each time, or the previous file's message would satisfy the check below.
        error.clear();
        EXPECT_FALSE (printhandoff::readFile (dir + bad, points, name, error)) << bad;
        EXPECT_FALSE (error.empty()) << bad;
    }

    EXPECT_FALSE (printhandoff::readFile ("", points, name, error));

    for (const char* f : { "/good.txt", "/huge.txt", "/fifo" })
        unlink ((dir + f).c_str());
    // rmdir only removes empty folders, so the files and the inner folder go before the outer one.
    rmdir ((dir + "/folder").c_str());
    rmdir (folder);
}
