// Batch mode (--out-dir): every output the same bytes as the single-file form's, a bad file
// reported while the run goes on, up-to-date outputs skipped, the report, shards, interruption.
#include "RenderTestSupport.h"
#include "SignalSupport.h"
#include "render/BatchInputs.h"
#include "render/BatchProgress.h"

#include <set>

using namespace rendertest;

namespace
{
// A file that cannot be read gives an empty block instead of an error, so check that the file
// exists before relying on a comparison.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Every file below a folder, as paths relative to it, hidden ones (temporary files) included.
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray names;

    for (auto& f : folder.findChildFiles (juce::File::findFiles, true))
        names.add (f.getRelativePathFrom (folder));

    // Directory order is not fixed, and the tests compare whole lists, so the names are sorted,
    // with case counting. A folder that does not exist gives an empty list.
    names.sort (false);
    return names;
}

// One entry per record. Blank lines are dropped, so the newline that ends the report does not
// count as a record.
juce::StringArray reportLines (const juce::File& file)
{
    auto lines = juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
    lines.removeEmptyStrings();
    return lines;
}

// Three readable inputs that differ in format, rate and folder depth, one unreadable file and one
// that is not an input. A recursive run over them therefore sees four files and returns 1, unless
// a test removes sub/bad.wav first.
class RenderBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        in.createDirectory();
        in.getChildFile ("sub/deeper").createDirectory();
        writeAudio (in.getChildFile ("a.wav"), noisyVoice (48000.0, 2.5, 1, 0.01f, 1.0, 1), 48000.0, 16);
        writeAudio (in.getChildFile ("sub/b.flac"), noisyVoice (44100.0, 2.0, 2, 0.02f, 0.5, 2), 44100.0, 24);
        writeAudio (in.getChildFile ("sub/deeper/c.aif"), noisyVoice (32000.0, 1.5, 1, 0.01f, 0.5, 3), 32000.0, 16);
        // The .wav name gets it picked up by the folder scan; its content makes it fail when it is
        // rendered.
        in.getChildFile ("sub/bad.wav").replaceWithText ("not audio at all\n");
        in.getChildFile ("notes.txt").replaceWithText ("not an input\n");
    }

    // Puts the options shared by the batch runs in front of a test's own options and inputs.
    juce::StringArray batch (std::initializer_list<juce::String> extra) const
    {
        juce::StringArray args { "--quiet", "--out-dir", out.getFullPathName() };

        for (auto& e : extra)
            args.add (e);

        return args;
    }

    // Must stay declared before in and out, whose initialisers use it. SetUp creates in but not
    // out, so a test can tell from out's existence whether a run wrote anything.
    ScratchFolder scratch;
    juce::File in = scratch.file ("in"), out = scratch.file ("out");
};
}

TEST_F (RenderBatch, OutputsMatchTheSingleFileFormAndABadFileIsListed)
{
    juce::String log;
    EXPECT_EQ (runRenderer (batch ({ "--recursive", "--jobs", "3", "--set", "reduction=20", in.getFullPathName() }), log), 1)
        << log;

    EXPECT_EQ (filesBelow (out), juce::StringArray ({ "a.wav", "sub/b.flac", "sub/deeper/c.aif" })) << log;
    EXPECT_TRUE (log.contains ("veln-render: 1 file failed:\n  " + in.getChildFile ("sub/bad.wav").getFullPathName()))
        << log;
    EXPECT_TRUE (log.contains ("4 files: 3 done, 0 skipped (up to date), 1 failed")) << log;

    for (auto name : { "a.wav", "sub/b.flac", "sub/deeper/c.aif" })
    {
        const auto single = scratch.file (juce::String ("single") + in.getChildFile (name).getFileExtension());
        juce::String singleLog;
        ASSERT_EQ (runRenderer ({ "--quiet", "--set", "reduction=20", in.getChildFile (name).getFullPathName(),
                                  single.getFullPathName() },
                                singleLog),
                   0)
            << singleLog;
        EXPECT_TRUE (bytesOf (single) == bytesOf (out.getChildFile (name))) << name;
    }
}

TEST_F (RenderBatch, NamedFilesLandInTheOutputFolderWithTheSuffix)
{
    juce::String log;
    EXPECT_EQ (runRenderer (batch ({ "--suffix", "-clean", in.getChildFile ("a.wav").getFullPathName(),
                                     in.getChildFile ("sub/b.flac").getFullPathName() }),
                            log),
               0)
        << log;
    EXPECT_EQ (filesBelow (out), juce::StringArray ({ "a-clean.wav", "b-clean.flac" })) << log;

    // Without --recursive a folder gives only its own files.
    out.deleteRecursively();
    EXPECT_EQ (runRenderer (batch ({ in.getFullPathName() }), log), 0) << log;
    EXPECT_EQ (filesBelow (out), juce::StringArray ({ "a.wav" })) << log;
}

TEST_F (RenderBatch, UpToDateOutputsAreSkippedUnlessForced)
{
    // Without the unreadable file the runs can return 0, and the counts below are out of 3.
    in.getChildFile ("sub/bad.wav").deleteFile();
    const auto report = scratch.file ("report.jsonl");
    juce::String log;
    ASSERT_EQ (runRenderer (batch ({ "--recursive", in.getFullPathName() }), log), 0) << log;
    const auto firstA = bytesOf (out.getChildFile ("a.wav"));

    // An output that is in the way but older than its input is redone, like a changed input.
    out.getChildFile ("sub/b.flac").setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    ASSERT_EQ (runRenderer (batch ({ "--recursive", "--report", report.getFullPathName(), in.getFullPathName() }), log), 0) << log;
    // Only b.flac, now dated January 2000, is older than its input; the other two outputs are left
    // alone.
    EXPECT_TRUE (log.contains ("3 files: 1 done, 2 skipped (up to date), 0 failed")) << log;

    // Skipped files get a record too, and the records follow the input paths: a.wav, sub/b.flac,
    // sub/deeper/c.aif.
    const auto lines = reportLines (report);
    ASSERT_EQ (lines.size(), 3) << report.loadFileAsString();
    EXPECT_TRUE (lines[0].contains ("\"status\":\"skipped\"")) << lines[0];
    EXPECT_TRUE (lines[1].contains ("\"status\":\"done\"") && lines[1].contains ("b.flac")) << lines[1];
    EXPECT_TRUE (lines[2].contains ("\"status\":\"skipped\"")) << lines[2];

    ASSERT_EQ (runRenderer (batch ({ "--recursive", "--force", in.getFullPathName() }), log), 0) << log;
    EXPECT_TRUE (log.contains ("3 files: 3 done, 0 skipped")) << log;
    // A forced run writes the same bytes again, so rendering has to be repeatable and the output
    // must not carry anything that changes from run to run.
    EXPECT_TRUE (bytesOf (out.getChildFile ("a.wav")) == firstA);
}

TEST_F (RenderBatch, ReportHoldsOneRecordPerFileInJsonLinesOrCsv)
{
    // A comma in a name must not split the CSV field.
    in.getChildFile ("a.wav").moveFileTo (in.getChildFile ("a, take 1.wav"));

    for (auto name : { "report.jsonl", "report.csv" })
    {
        out.deleteRecursively();
        const auto report = scratch.file (name);
        juce::String log;
        EXPECT_EQ (runRenderer (batch ({ "--recursive", "--report", report.getFullPathName(), in.getFullPathName() }), log), 1)
            << log;

        auto lines = reportLines (report);
        const bool csv = juce::String (name).endsWith (".csv");

        if (csv)
        {
            ASSERT_FALSE (lines.isEmpty());
            EXPECT_EQ (lines[0], "input,output,status,error,duration_seconds,channels,sample_rate,noise_removed_db,"
                                 "peak,clipped_samples,repaired_samples,seconds_taken,sample_format");
            lines.remove (0);
        }

        ASSERT_EQ (lines.size(), 4) << report.loadFileAsString();

        // Sorted by input path: "a, take 1.wav", sub/b.flac, sub/bad.wav, sub/deeper/c.aif.
        if (csv)
        {
            EXPECT_TRUE (lines[0].startsWith ("\"" + in.getChildFile ("a, take 1.wav").getFullPathName() + "\",")) << lines[0];
            EXPECT_TRUE (lines[1].contains (",done,,2.000000,2,44100,")) << lines[1];
            EXPECT_TRUE (lines[2].contains (",failed,\"INPUT ")) << lines[2];
            EXPECT_TRUE (lines[2].contains (",,,,,,,,")) << lines[2];
        }
        else
        {
            for (auto& line : lines)
            {
                const auto parsed = juce::JSON::parse (line);
                ASSERT_TRUE (parsed.isObject()) << line;
            }

            const auto b = juce::JSON::parse (lines[1]);
            EXPECT_EQ (b["input"].toString(), in.getChildFile ("sub/b.flac").getFullPathName());
            EXPECT_EQ (b["output"].toString(), out.getChildFile ("sub/b.flac").getFullPathName());
            EXPECT_EQ (b["status"].toString(), "done");
            EXPECT_DOUBLE_EQ ((double) b["duration_seconds"], 2.0);
            EXPECT_EQ ((int) b["channels"], 2);
            EXPECT_EQ ((int) b["sample_rate"], 44100);
            EXPECT_GT ((double) b["noise_removed_db"], 1.0);
            EXPECT_GT ((double) b["peak"], 0.01);
            EXPECT_LT ((double) b["peak"], 1.0);
            EXPECT_EQ ((int) b["clipped_samples"], 0);
            EXPECT_EQ ((int) b["repaired_samples"], 0);
            EXPECT_GT ((double) b["seconds_taken"], 0.0);

            const auto bad = juce::JSON::parse (lines[2]);
            EXPECT_EQ (bad["status"].toString(), "failed");
            EXPECT_TRUE (bad["error"].toString().contains ("is not a WAV, AIFF or FLAC audio file"));
            EXPECT_TRUE (bad["channels"].isVoid()) << lines[2];
        }
    }
}

TEST_F (RenderBatch, LoudInputCountsClippedSamplesInTheReport)
{
    juce::AudioBuffer<float> loud (1, 48000);

    // Alternating samples at ±0.5 for the first half and ±1.5 for the second, which puts 24000
    // samples beyond full scale.
    for (int i = 0; i < loud.getNumSamples(); ++i)
        loud.setSample (0, i, (i % 2 == 0 ? 1.0f : -1.0f) * (i < 24000 ? 0.5f : 1.5f));

    const auto folder = scratch.file ("loud");
    folder.createDirectory();
    // 32 bits here, because 16-bit or 24-bit integer samples could not hold 1.5.
    writeAudio (folder.getChildFile ("loud.wav"), loud, 48000.0, 32);
    const auto report = scratch.file ("r.jsonl");
    juce::String log;
    ASSERT_EQ (runRenderer (batch ({ "--set", "reduction=0", "--report", report.getFullPathName(), folder.getFullPathName() }), log), 0) << log;

    const auto record = juce::JSON::parse (reportLines (report)[0]);
    // The peak is reported above 1.0, not limited to it. Both bounds leave room below the input's
    // 1.5 and 24000, since the processing need not return exact values.
    EXPECT_GT ((double) record["peak"], 1.2) << reportLines (report)[0];
    EXPECT_GT ((int) record["clipped_samples"], 10000) << reportLines (report)[0];
}

TEST_F (RenderBatch, WrongBatchCommandLines)
{
    struct Case
    {
        std::vector<juce::String> args;
        const char* message;
    };
    const auto a = in.getChildFile ("a.wav").getFullPathName();

    const std::vector<Case> cases {
        { { "--jobs", "0", a }, "--jobs must be a whole number from 1 to 1024" },
        { { "--jobs", "2x", a }, "--jobs must be a whole number" },
        { { "--shard", "3/2", a }, "--shard needs K/N with 1 <= K <= N" },
        { { "--shard", "0/4", a }, "--shard needs K/N" },
        { { "--save-state", scratch.file ("s.state").getFullPathName(), a }, "--save-state cannot be used with --out-dir" },
        { { "--suffix", "x/y", a }, "--suffix cannot hold a path" },
        { {}, "--out-dir needs at least one INPUT" },
    };

    for (auto& c : cases)
    {
        juce::StringArray args { "--out-dir", out.getFullPathName() };

        for (auto& arg : c.args)
            args.add (arg);

        juce::String log;
        EXPECT_EQ (runRenderer (args, log), 2) << args.joinIntoString (" ") << "\n"
                                               << log;
        EXPECT_TRUE (log.contains (c.message)) << c.message << " not in: " << log;
        EXPECT_FALSE (out.exists()) << args.joinIntoString (" ");
    }

    // Batch-only options need --out-dir; the single-file form is unchanged otherwise.
    for (auto option : { "--jobs=2", "--recursive", "--force", "--shard=1/2" })
    {
        juce::String log;
        EXPECT_EQ (runRenderer ({ option, a, scratch.file ("o.wav").getFullPathName() }, log), 2) << log;
        EXPECT_TRUE (log.contains (juce::String (option).upToFirstOccurrenceOf ("=", false, false) + " needs --out-dir")) << log;
    }
}

// Every file falls into exactly one shard, whatever N; the shards follow the sorted list.
TEST (RenderBatchShards, ShardsPartitionTheSortedList)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in");

    // Empty files are enough, since planning the batch does not need readable audio. They are
    // spread over three folders so that the order has to come from whole paths.
    for (int i = 0; i < 23; ++i)
        in.getChildFile ("d" + juce::String (i % 3) + "/f" + juce::String (i) + ".wav").create();

    veln::render::RenderOptions options;
    options.outDir = scratch.file ("out");
    options.inputs.add (in);
    options.recursive = true;

    const auto whole = veln::render::planBatch (options);
    ASSERT_EQ (whole.items.size(), 23u);

    // Strictly increasing paths show the order and the absence of duplicates together. It is text
    // order, so f10 comes before f2.
    for (size_t i = 1; i < whole.items.size(); ++i)
        EXPECT_LT (whole.items[i - 1].input.getFullPathName().toStdString(), whole.items[i].input.getFullPathName().toStdString());

    // Covers one shard, uneven splits, one file per shard and more shards than files, where some
    // stay empty.
    for (int n : { 1, 2, 4, 7, 23, 30 })
    {
        // A multiset keeps repeats: its size shows that 23 items were handed out, and the set made
        // from it below shows that they were 23 different files.
        std::multiset<juce::String> seen;

        for (int k = 0; k < n; ++k)
        {
            options.shardIndex = k;
            options.shardCount = n;
            const auto shard = veln::render::planBatch (options);
            EXPECT_EQ (shard.totalFiles, 23);
            // No shard exceeds the share rounded up: 23 files in 4 shards allow (23 + 3) / 4 = 6.
            EXPECT_LE ((int) shard.items.size(), (23 + n - 1) / n);

            for (auto& item : shard.items)
                seen.insert (item.input.getFullPathName());
        }

        EXPECT_EQ (seen.size(), 23u) << n << " shards";
        EXPECT_EQ (std::set<juce::String> (seen.begin(), seen.end()).size(), 23u) << n << " shards";
    }
}

// Ctrl-C abandons the files in flight: no output, no temporary file, status 130, and soon.
TEST_F (RenderBatch, InterruptLeavesNoPartialOutput)
{
    const auto big = scratch.file ("big");
    big.createDirectory();

    // Three long files and three jobs, so that all of them are still in flight when the signal
    // arrives.
    for (int i = 0; i < 3; ++i)
        writeAudio (big.getChildFile ("long" + juce::String (i) + ".wav"), noisyVoice (48000.0, 120.0, 2, 0.01f, 1.0, (unsigned) i), 48000.0, 16);

    for (int signalNumber : { SIGINT, SIGHUP })
    {
        out.deleteRecursively();
        RendererProcess renderer (batch ({ "--jobs", "3", big.getFullPathName() }));
        ASSERT_TRUE (renderer.started());

        // Wait until the work has begun: the temporary outputs exist.
        for (int i = 0; i < 500 && filesBelow (out).size() < 3; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        // The wait above ends after about 5 seconds at most, so a run that did not get going is
        // reported here instead of being interrupted too early.
        ASSERT_EQ (filesBelow (out).size(), 3) << "the run did not start";
        renderer.send (signalNumber);
        // 130 is the shell's usual status for SIGINT, 128 + 2; the renderer is expected to return
        // it for SIGHUP as well.
        EXPECT_EQ (renderer.waitForExit (std::chrono::seconds (20)), 130) << "signal " << signalNumber;
        EXPECT_EQ (filesBelow (out), juce::StringArray()) << "signal " << signalNumber;
    }
}

TEST (RenderBatchProgress, LineShowsFilesAudioSpeedAndTimeLeft)
{
    using veln::render::BatchProgress;
    struct Case
    {
        BatchProgress::Figures figures;
        const char* line;
    };
    const std::vector<Case> cases {
        { { 0, 120, 0.0, 0.0, 0.0 }, "[------------------------] 0/120 files, 0:00:00 of audio" },
        { { 30, 120, 5400.0, 0.25, 20.0 }, "[######------------------] 30/120 files, 1:30:00 of audio, 270x real time, 0:01:00 left" },
        { { 119, 120, 36000.5, 0.999, 3600.0 }, "[#######################-] 119/120 files, 10:00:01 of audio, 10x real time, 0:00:04 left" },
        { { 120, 120, 60.0, 1.0, 2.0 }, "[########################] 120/120 files, 0:01:00 of audio, 30x real time" },
    };

    for (auto& c : cases)
        EXPECT_EQ (BatchProgress::describe (c.figures), juce::String (c.line));
}

// After Ctrl-C the report still holds every file: the one in flight "interrupted", the ones
// that had not begun "not started".
TEST_F (RenderBatch, InterruptedReportHoldsEveryFile)
{
    const auto big = scratch.file ("big");
    big.createDirectory();

    for (int i = 0; i < 3; ++i)
        writeAudio (big.getChildFile ("long" + juce::String (i) + ".wav"), noisyVoice (48000.0, 120.0, 2, 0.01f, 1.0, (unsigned) i), 48000.0, 16);

    const auto report = scratch.file ("report.csv");
    RendererProcess renderer (batch ({ "--jobs", "1", "--report", report.getFullPathName(), big.getFullPathName() }));
    ASSERT_TRUE (renderer.started());

    for (int i = 0; i < 500 && filesBelow (out).isEmpty(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    renderer.send (SIGINT);
    EXPECT_EQ (renderer.waitForExit (std::chrono::seconds (20)), 130);

    auto lines = reportLines (report);
    ASSERT_EQ (lines.size(), 4) << report.loadFileAsString();
    EXPECT_TRUE (lines[1].contains ("long0.wav") && lines[1].contains (",interrupted,")) << lines[1];
    EXPECT_TRUE (lines[2].contains ("long1.wav") && lines[2].contains (",not started,")) << lines[2];
    EXPECT_TRUE (lines[3].contains ("long2.wav") && lines[3].contains (",not started,")) << lines[3];
}

// A run that skips every file reports its own time, not the time since the machine started.
TEST_F (RenderBatch, SkippedOnlySummaryTellsItsOwnTime)
{
    in.getChildFile ("sub/bad.wav").deleteFile();
    juce::String log;
    ASSERT_EQ (runRenderer (batch ({ "--recursive", in.getFullPathName() }), log), 0) << log;

    const auto began = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (runRenderer (batch ({ "--recursive", in.getFullPathName() }), log), 0) << log;
    const auto took = (juce::Time::getMillisecondCounterHiRes() - began) / 1000.0;

    EXPECT_TRUE (log.contains ("3 files: 0 done, 3 skipped (up to date), 0 failed; 0:00:00 of audio in ")) << log;
    const auto seconds = log.fromFirstOccurrenceOf ("of audio in ", false, false).upToFirstOccurrenceOf (" s", false, false);
    EXPECT_TRUE (seconds.containsOnly ("0123456789.")) << log;
    EXPECT_LE (seconds.getDoubleValue(), took + 0.05) << log;
}
