// The microphone's noise print: handed over by the application's file at instantiation and
// activation, carried by the host's state, and AUTO when neither gives a good one.
#include "MicTestSupport.h"

#include "engine/PrintHandoff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A private XDG_DATA_HOME for the test's print file, restored afterwards.
struct DataHome
{
    // Declare this before any MicHost in a test: the plug-in reads the print file at
    // instantiation, so the variable must already point here, and reverse destruction then keeps
    // the folder until the host is gone.
    DataHome()
    {
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/veln-mic-data-XXXXXX";
        folder = mkdtemp (pattern);
        // Unset and empty are both kept as "", and the destructor unsets the variable for either.
        saved = std::getenv ("XDG_DATA_HOME") != nullptr ? std::getenv ("XDG_DATA_HOME") : "";
        setenv ("XDG_DATA_HOME", folder.c_str(), 1);
        // The subfolder must exist before write(), because an ofstream creates files but no
        // directories.
        mkdir ((folder + "/voq-veln").c_str(), 0700);
    }

    // rmdir removes only empty directories, so the order is file, subfolder, folder. A test that
    // puts another file in the folder has to unlink it before this runs. A print file that is
    // already gone just makes unlink fail, which is ignored.
    ~DataHome()
    {
        unlink (file().c_str());
        rmdir ((folder + "/voq-veln").c_str());
        rmdir (folder.c_str());

        if (saved.empty())
            unsetenv ("XDG_DATA_HOME");
        else
            setenv ("XDG_DATA_HOME", saved.c_str(), 1);
    }

    std::string file() const { return folder + "/voq-veln/microphone-print.txt"; }

    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // closed before the caller lets the plug-in read it.
    void write (const std::string& text) const { std::ofstream (file(), std::ios::binary | std::ios::trunc) << text; }
    void remove() const { unlink (file().c_str()); }

    std::string folder, saved;
};

// One power at every point lets a single number identify a print; tests give competing sources
// different powers to see which one won.
noiseprint::Points flatPrint (float power)
{
    noiseprint::Points p;
    p.fill (power);
    return p;
}

// Runs white noise of the given deviation for the given seconds; returns the output's RMS in dB
// over the last second.
double runNoise (MicHost& host, float deviation, int seconds = 1)
{
    // The generator is local with a fixed seed, so each call replays the same sequence from its
    // start, and successive calls on one host hear the same noise.
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, deviation);
    double energy = 0.0;
    int count = 0;

    // At 48 kHz, 94 blocks of 512 are 48128 samples, just over a second.
    const int blocks = seconds * 94;

    for (int block = 0; block < blocks; ++block)
    {
        for (auto& channel : host.inputs)
            for (int i = 0; i < 512; ++i)
                channel[(size_t) i] = noise (random);

        host.descriptor->run (host.handle, 512);

        // Only the last 94 blocks count. With 4 seconds that is blocks 282 to 375 of 376, which
        // leaves about three seconds to settle; with 1 second the whole run is measured, start
        // included.
        if (block >= blocks - 94)
        {
            for (int i = 0; i < 512; ++i)
                energy += (double) host.outputs[0][(size_t) i] * host.outputs[0][(size_t) i];
            count += 512;
        }
    }

    // The small offset keeps the logarithm finite: pure silence gives -300 dB instead of minus
    // infinity.
    return 10.0 * std::log10 (energy / count + 1.0e-30);
}

// The comparison is exact, so for a print that came from a file it also requires encode and the
// plug-in's reader to carry each float through text unchanged.
bool printIsFrom (MicHost& host, float power)
{
    noiseprint::Points points;
    return host.instance().currentPrint (points) && points == flatPrint (power);
}
} // namespace

TEST (MicPrint, AGoodFileIsUsedFromInstantiationAndNamed)
{
    DataHome home;
    home.write (printhandoff::encode (flatPrint (2.0e-6f), "Office"));

    MicHost host (0);
    ASSERT_NE (host.handle, nullptr);
    host.descriptor->activate (host.handle);
    host.control (ParamIds::autoMode) = 0.0f;
    runNoise (host, 0.01f);

    // The engine and the instance are asked separately: the first shows that the processing has a
    // print, the second that it is the one from the file.
    EXPECT_TRUE (host.instance().engine.hasPrint());
    EXPECT_TRUE (printIsFrom (host, 2.0e-6f));
    EXPECT_EQ (host.instance().presetName(), "Office");
}

TEST (MicPrint, MissingOrDamagedFilesFallBackToAuto)
{
    const auto good = printhandoff::encode (flatPrint (2.0e-6f), "Office");
    // The damaged texts are derived from a good one, so the damage is what sets them apart. The
    // binary case passes its length because its leading zero byte would otherwise end the string
    // at once and make it a second "empty" case.
    const struct
    {
        const char* what;
        std::string text;
        // Tells a file that is not there from one that is there with no content; both have an
        // empty text.
        bool exists;
    } cases[] = {
        { "missing", "", false },
        { "empty", "", true },
        { "cut off", good.substr (0, good.size() - 20), true },
        { "a nan value", good.substr (0, good.size() - 6) + "nan\n", true },
        { "binary rubbish", std::string ("\x00\xff\x13VOQ", 6), true },
    };

    for (const auto& c : cases)
    {
        DataHome home;

        if (c.exists)
            home.write (c.text);

        MicHost host (0);
        ASSERT_NE (host.handle, nullptr) << c.what;
        host.descriptor->activate (host.handle);
        host.control (ParamIds::autoMode) = 0.0f; // asks for the print; there is none

        const double outputDb = runNoise (host, 0.01f, 4);
        EXPECT_FALSE (host.instance().engine.hasPrint()) << c.what;
        EXPECT_TRUE (host.instance().presetName().empty()) << c.what;

        // AUTO found the noise: after 3 s, white noise at -40 dB comes out at least 12 dB lower.
        EXPECT_LT (outputDb, -52.0) << c.what;
    }
}

// One instance goes through no file, a new file and a removed file. The last step shows that
// activation drops the earlier print when the file is gone, and does not keep the old one.
TEST (MicPrint, ActivationReadsTheFileAgain)
{
    DataHome home;
    MicHost host (0);
    ASSERT_NE (host.handle, nullptr);
    host.descriptor->activate (host.handle);
    runNoise (host, 0.01f);
    EXPECT_FALSE (host.instance().engine.hasPrint());

    home.write (printhandoff::encode (flatPrint (3.0e-6f), "Later"));
    host.descriptor->activate (host.handle);
    runNoise (host, 0.01f);
    EXPECT_TRUE (printIsFrom (host, 3.0e-6f));
    EXPECT_EQ (host.instance().presetName(), "Later");

    home.remove();
    host.descriptor->activate (host.handle);
    runNoise (host, 0.01f);
    EXPECT_FALSE (host.instance().engine.hasPrint());
    // The temporary only gives currentPrint somewhere to write; the result that matters is false.
    EXPECT_FALSE (host.instance().currentPrint (*std::make_unique<noiseprint::Points>()));
}

TEST (MicPrint, AWorkerTakesANewFileWhileRunningAndReportsTheStatus)
{
    DataHome home;
    const std::string status = home.folder + "/status";
    // Set only around the construction: the instance picks the path up while it is made and goes
    // on reporting there after the variable is unset, and hosts made later do not inherit it.
    setenv ("VOQ_VELN_MIC_STATUS", status.c_str(), 1);
    MicHost host (0, 4096, 48000.0, true);
    unsetenv ("VOQ_VELN_MIC_STATUS");
    ASSERT_NE (host.handle, nullptr);
    host.descriptor->activate (host.handle);
    host.control (ParamIds::autoMode) = 0.0f;

    // One check every quarter second of audio, never a second while one is pending.
    runNoise (host, 0.01f);
    // A second of audio has room for four quarter-second checks, yet one job is waiting because
    // the first was still pending. The second run then queues one again, which shows that a
    // finished job allows the next.
    EXPECT_EQ (host.runWorker(), 1);
    runNoise (host, 0.01f);
    EXPECT_EQ (host.runWorker(), 1);
    EXPECT_FALSE (host.instance().engine.hasPrint());

    const auto statusText = [&status] {
        std::ifstream file (status);
        return std::string (std::istreambuf_iterator<char> (file), {});
    };
    EXPECT_EQ (statusText(), "latency=512\nrate=48000\nprint=none\nprintFrom=none\n");

    // A new file, a replaced one, a removed one: each reaches the running instance with no
    // activation in between.
    home.write (printhandoff::encode (flatPrint (2.0e-6f), "First"));
    // The same three steps serve each change below: a run long enough to schedule a check, the
    // worker doing it, and another run in which the instance takes up the result.
    runNoise (host, 0.01f);
    host.runWorker();
    runNoise (host, 0.01f);
    EXPECT_TRUE (printIsFrom (host, 2.0e-6f));
    EXPECT_EQ (host.instance().presetName(), "First");
    // A real name is written in quotes, so a print called none could not be mistaken for the
    // unquoted none above.
    EXPECT_EQ (statusText(), "latency=512\nrate=48000\nprint=\"First\"\nprintFrom=file\n");

    home.write (printhandoff::encode (flatPrint (5.0e-6f), "Second"));
    runNoise (host, 0.01f);
    host.runWorker();
    runNoise (host, 0.01f);
    EXPECT_TRUE (printIsFrom (host, 5.0e-6f));

    // A damaged file is no print, as at instantiation.
    home.write ("VOQ-VELN noise print 1\nname=Damaged\n1\n");
    runNoise (host, 0.01f);
    host.runWorker();
    runNoise (host, 0.01f);
    EXPECT_FALSE (host.instance().engine.hasPrint());

    // A good print is put back first; after the damaged file there was none, and the removal below
    // would otherwise prove nothing.
    home.write (printhandoff::encode (flatPrint (5.0e-6f), "Second"));
    runNoise (host, 0.01f);
    host.runWorker();
    runNoise (host, 0.01f);
    EXPECT_TRUE (printIsFrom (host, 5.0e-6f));

    home.remove();
    runNoise (host, 0.01f);
    host.runWorker();
    runNoise (host, 0.01f);
    EXPECT_FALSE (host.instance().engine.hasPrint());

    // A print from the host's state outranks the file, also while running.
    host.restorePrint (7.0e-7f, "Session");
    home.write (printhandoff::encode (flatPrint (2.0e-6f), "File"));
    runNoise (host, 0.01f);
    host.runWorker();
    runNoise (host, 0.01f);
    EXPECT_TRUE (printIsFrom (host, 7.0e-7f));
    EXPECT_EQ (host.instance().presetName(), "Session");
    // The status file lies in the data folder, which can only be removed once it is empty.
    unlink (status.c_str());
}

TEST (MicPrint, WithoutAWorkerNothingIsScheduledAndTheFileIsReadAtActivation)
{
    DataHome home;
    MicHost host (0);
    ASSERT_NE (host.handle, nullptr);
    host.descriptor->activate (host.handle);
    // Written after activation, so only a scheduled check could bring it in during the run.
    home.write (printhandoff::encode (flatPrint (2.0e-6f), "Later"));
    runNoise (host, 0.01f);
    EXPECT_EQ (host.scheduledJobs.load(), 0);
    EXPECT_FALSE (host.instance().engine.hasPrint());
}

TEST (MicPrint, StateCarriesThePrintAndNameAndOutranksTheFile)
{
    DataHome home;
    home.write (printhandoff::encode (flatPrint (2.0e-6f), "From file"));

    MicHost first (0);
    ASSERT_NE (first.handle, nullptr);
    first.descriptor->activate (first.handle);
    runNoise (first, 0.01f);
    auto saved = first.save();
    ASSERT_FALSE (saved.empty());

    // Another print and name in the file now; the restored state wins, also on re-activation.
    home.write (printhandoff::encode (flatPrint (9.0e-6f), "Newer file"));
    MicHost second (1);
    ASSERT_NE (second.handle, nullptr);
    // Restored before activation, which reads the file again; the print of 2.0e-6 from the state
    // must survive that against the 9.0e-6 now in the file.
    ASSERT_EQ (second.restore (saved), LV2_STATE_SUCCESS);
    second.descriptor->activate (second.handle);
    runNoise (second, 0.01f);

    EXPECT_TRUE (printIsFrom (second, 2.0e-6f));
    EXPECT_EQ (second.instance().presetName(), "From file");
    EXPECT_TRUE (second.instance().engine.hasPrint());
}

TEST (MicPrint, DamagedStatePrintsAreNoPrint)
{
    DataHome home; // no file: AUTO unless the state holds a good print

    const float nan = std::nanf ("");
    const struct
    {
        const char* what;
        float power;
        // Bytes taken off the end of the stored value; 4 is one float, leaving the vector one
        // point short.
        int cut;
        bool wrongType;
    } cases[] = {
        { "nan values", nan, 0, false },
        { "negative values", -1.0f, 0, false },
        { "short vector", 1.0e-6f, 4, false },
        { "not a vector", 1.0e-6f, 0, true },
    };

    for (const auto& c : cases)
    {
        MicHost host (0);
        ASSERT_NE (host.handle, nullptr) << c.what;
        auto state = host.stateWith (c.power, "Broken");
        // A reference into the state, so the edits below reach restore(). The pair holds the type
        // first and the bytes second.
        auto& print = state[host.urid (micports::printKey)];
        print.second.resize (print.second.size() - (size_t) c.cut);

        // The bytes stay good and only their type changes, so nothing but the type can cause the
        // refusal.
        if (c.wrongType)
            print.first = host.urid (LV2_ATOM__Chunk);

        // A bad print does not fail the restore: it is dropped by itself, and the name stored
        // beside it is still taken, as the last check shows.
        EXPECT_EQ (host.restore (state), LV2_STATE_SUCCESS) << c.what;
        host.descriptor->activate (host.handle);
        runNoise (host, 0.01f);
        EXPECT_FALSE (host.instance().engine.hasPrint()) << c.what;
        EXPECT_EQ (host.instance().presetName(), "Broken") << c.what;
    }
}

TEST (MicPrint, WithoutAUridMapThereIsNoStateButTheFileStillWorks)
{
    DataHome home;
    home.write (printhandoff::encode (flatPrint (2.0e-6f), "Office"));

    const auto* d = lv2_descriptor (0);
    // A feature list is ended by a null pointer, so this one is empty. The plug-in is instantiated
    // directly here in order to control exactly which features it gets.
    const LV2_Feature* none[] = { nullptr };
    LV2_Handle handle = d->instantiate (d, 44100.0, "", none);
    ASSERT_NE (handle, nullptr);

    const auto* state = static_cast<const LV2_State_Interface*> (d->extension_data (LV2_STATE__interface));
    ASSERT_NE (state, nullptr);
    // The store callback accepts everything, so the error can only come from save() itself.
    EXPECT_EQ (state->save (
                   handle, [] (LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) { return LV2_STATE_SUCCESS; },
                   nullptr, 0, none),
               LV2_STATE_ERR_NO_FEATURE);

    // The instance was neither activated nor run, so the print can only have been read at
    // instantiation.
    noiseprint::Points points;
    EXPECT_TRUE (micInstanceOf (handle).currentPrint (points));
    d->cleanup (handle);
}

namespace
{
// Output level (dB) of white noise of the given deviation over [from, to) seconds of a run that
// starts with the instance fresh; runs with the host's worker when it has one.
double outputDbOver (MicHost& host, double from, double to, float deviation = 0.01f)
{
    std::mt19937 random (11);
    std::normal_distribution<float> noise (0.0f, deviation);
    double energy = 0.0;
    int count = 0;

    // Counts whole blocks that start before the end: up to 6 s, or 288000 samples, that is 563
    // blocks, the last one reaching slightly past it.
    for (int block = 0; block * 512 < (int) (to * 48000.0); ++block)
    {
        for (auto& channel : host.inputs)
            for (int i = 0; i < 512; ++i)
                channel[(size_t) i] = noise (random);

        host.descriptor->run (host.handle, 512);
        // Worker jobs are carried out between blocks on this same thread, so their timing does not
        // depend on a scheduler.
        host.runWorker();

        // A block counts if it starts at or after the lower bound. From 0.05 s, or 2400 samples,
        // the first one is block 5, at sample 2560.
        if (block * 512 >= (int) (from * 48000.0))
        {
            for (int i = 0; i < 512; ++i)
                energy += (double) host.outputs[0][(size_t) i] * host.outputs[0][(size_t) i];
            count += 512;
        }
    }

    return 10.0 * std::log10 (energy / count + 1.0e-30);
}
} // namespace

TEST (MicPrint, WithAPrintOrTheKeptEstimateTheFirstSecondRemovesTheFullAmount)
{
    DataHome home;
    const std::string estimate = home.folder + "/noise.txt";
    // The RMS of zero-mean noise is its deviation, so 0.01 is -40 dB.
    const double inputDb = 20.0 * std::log10 (0.01);

    // Steady state, and the estimate an earlier run kept (it keeps one every five seconds).
    double steadyDb = 0.0;
    {
        setenv ("VOQ_VELN_MIC_NOISE", estimate.c_str(), 1);
        MicHost earlier (0, 4096, 48000.0, true);
        unsetenv ("VOQ_VELN_MIC_NOISE");
        earlier.descriptor->activate (earlier.handle);
        // The run has to go beyond five seconds, both to reach the steady state and for the
        // estimate to be written at all.
        steadyDb = outputDbOver (earlier, 5.0, 6.0);
    }

    noiseprint::Points kept {};
    std::string name, error;
    // The estimate is readable as a print file. Its values are not used further; this check stops
    // the test here if the earlier run kept nothing.
    ASSERT_TRUE (printhandoff::readFile (estimate, kept, name, error)) << error;

    // A print learned from the same noise, as the application hands it over.
    noiseprint::Points learned {};
    {
        MicHost learner (0);
        learner.descriptor->activate (learner.handle);
        // Requested before the first block, so learning has the full three seconds of noise;
        // copyPrint below fails the test if no print came of it.
        learner.instance().engine.requestLearn();
        outputDbOver (learner, 0.0, 3.0);
        ASSERT_TRUE (learner.instance().engine.copyPrint (learned));
    }

    const struct
    {
        const char* what;
        bool handOff, keptEstimate;
    } cases[] = {
        { "nothing (AUTO from nothing)", false, false },
        { "a handed-over print", true, false },
        { "the kept estimate", false, true },
    };

    double firstDb[3] {};

    for (int c = 0; c < 3; ++c)
    {
        // Each case starts without a handed-over file, so the print of the second case cannot help
        // the third.
        home.remove();

        if (cases[c].handOff)
            home.write (printhandoff::encode (learned, "Room"));

        if (cases[c].keptEstimate)
            setenv ("VOQ_VELN_MIC_NOISE", estimate.c_str(), 1);

        MicHost fresh (0, 4096, 48000.0, true);
        unsetenv ("VOQ_VELN_MIC_NOISE");
        fresh.descriptor->activate (fresh.handle);

        // The first second after the frame's delay.
        firstDb[c] = outputDbOver (fresh, 0.05, 1.0);
        std::printf ("first second with %s: %.1f dB removed (steady state %.1f dB)\n", cases[c].what,
                     inputDb - firstDb[c], inputDb - steadyDb);
    }

    // Levels are output levels, so lower means more removed: with a steady -60 dB, the first
    // second would have to come out below -57 dB.
    EXPECT_LT (firstDb[1], steadyDb + 3.0) << "a print removes within 3 dB of the steady amount from the start";
    EXPECT_LT (firstDb[2], steadyDb + 3.0) << "the kept estimate removes within 3 dB of the steady amount from the start";
    // The control case: if starting from nothing did as well, the two checks above would not show
    // that the print or the estimate helped.
    EXPECT_GT (firstDb[0], firstDb[2] + 3.0) << "from nothing, the first second removes less: the case shows the difference";
    unlink (estimate.c_str());
}
