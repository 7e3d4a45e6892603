/*
 * Renders the files of a planned batch on worker threads while the calling thread prints their
 * messages and a progress line. runBatch() sorts the planned items into unusable, up to date and
 * still to do, and gives the last group to BatchWork. Its workers claim indices from an atomic
 * counter and store a record per finished index under a mutex. The calling thread polls until they
 * are done, joins them, then merges the three groups into the report, the summary and the exit
 * status. The cancel flag stops further claims and is also passed to the renders in flight.
 */
#include "render/BatchRun.h"

#include "render/AudioFiles.h"
#include "render/BatchInputs.h"
#include "render/BatchProgress.h"
#include "render/BatchReport.h"
#include "render/PathChecks.h"
#include "render/Renderer.h"
#include "render/TemporaryOutput.h"
#include "base/SafeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace veln::render
{
namespace
{
void printLine (std::FILE* stream, const juce::String& text)
{
    std::fprintf (stream, "%s\n", text.toRawUTF8());
    std::fflush (stream);
}

// Compared to the nanosecond: juce::File's times are whole seconds on Linux, and an input
// changed within the second its output was written must be redone.
bool isUpToDate (const BatchItem& item)
{
    struct stat in
    {
    }, out {};

    // A missing output, a failed stat or an output that is not a regular file counts as out of
    // date, so the item goes to the workers.
    if (::stat (item.rawInput.c_str(), &in) != 0 || ::stat (item.rawOutput.c_str(), &out) != 0
        || ! S_ISREG (out.st_mode))
        return false;

    // Strictly newer: equal times mean the file is redone. With the same second, an input at 500
    // ns and an output at 501 ns is up to date, an output at 500 ns is not.
    return out.st_mtim.tv_sec > in.st_mtim.tv_sec
           || (out.st_mtim.tv_sec == in.st_mtim.tv_sec && out.st_mtim.tv_nsec > in.st_mtim.tv_nsec);
}

BatchRecord recordFor (const BatchItem& item, const RenderReport& report)
{
    BatchRecord record;
    record.input = item.shownInput;
    record.output = item.shownOutput;
    record.secondsTaken = report.secondsTaken;

    // Any exit code other than these two becomes "failed", including the file errors that
    // renderOne() sets itself.
    switch (report.exitCode)
    {
        case exitOk:
            record.status = BatchRecord::Status::done;
            break;
        case exitInterrupted:
            record.status = BatchRecord::Status::interrupted;
            break;
        default:
            record.status = BatchRecord::Status::failed;
            break;
    }

    if (report.exitCode != exitOk)
        record.error = report.error;

    // The measurements are copied for a finished render alone; for the rest hasAudio stays false
    // and the report shows them as blank or null. 96000 samples at 48000 Hz give 2.0 seconds.
    if (report.exitCode == exitOk)
    {
        record.hasAudio = true;
        record.durationSeconds = (double) report.lengthInSamples / report.sampleRate;
        record.channels = report.numChannels;
        record.sampleRate = report.sampleRate;
        record.noiseRemovedDb = report.meanNoiseRemovedDb;
        record.peak = report.outputPeak;
        record.clippedSamples = report.clippedSamples;
        record.repairedSamples = report.nonFiniteSamples;
        record.sampleFormat = AudioFiles::describeBits (report.outputBits, report.outputIsFloat);
    }

    return record;
}

bool writeReport (const juce::File& file, const std::vector<BatchRecord>& records, juce::String& error)
{
    juce::String reason;

    if (! writeTextFileAtomically (file, formatReport (records, reportIsCsv (file)), reason))
    {
        error = "--report " + file.getFullPathName() + " " + reason;
        return false;
    }

    return true;
}

/** A file whose name is not UTF-8 cannot be a juce::File: it is read through its descriptor
    (/proc/self/fd/N), and its output is written in its folder, reached the same way, and renamed
    to its name in bytes at the end. */
struct Descriptors
{
    // -1 means not open. The paths below work only while these descriptors are open, so the object
    // has to outlive the render that uses them.
    int input = -1, folder = -1;
    juce::String inputPath, outputPath; // the stand-in paths, for the messages

    ~Descriptors()
    {
        for (auto fd : { input, folder })
            if (fd >= 0)
                ::close (fd);
    }

    bool reach (const BatchItem& item, const std::string& folderPath, RenderOptions& fileOptions, RenderReport& report)
    {
        // O_NONBLOCK keeps the open from waiting for a writer if the input is a named pipe.
        input = ::open (item.rawInput.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        folder = ::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        // If one of the two did open, the destructor closes it.
        if (input < 0 || folder < 0)
        {
            report.exitCode = exitFileError;
            report.error = "INPUT " + item.shownInput + " cannot be read (" + juce::String (std::strerror (errno)) + ")";
            return false;
        }

        inputPath = "/proc/self/fd/" + juce::String (input);
        // The shown extension is kept with its dot: folder descriptor 7 and "x.wav" give
        // "/proc/self/fd/7/output.wav".
        outputPath = "/proc/self/fd/" + juce::String (folder) + "/output"
                     + juce::String (item.shownOutput.fromLastOccurrenceOf (".", true, false));
        fileOptions.input = juce::File (inputPath);
        fileOptions.output = juce::File (outputPath);
        fileOptions.outputBytes = item.rawOutput;
        return true;
    }

    /** The messages say the files' own names rather than the stand-ins. */
    void nameFilesIn (const BatchItem& item, RenderReport& report) const
    {
        // An empty outputPath means reach() failed or was not called, so the text holds no such
        // path. The output is replaced first because the input path can be a prefix of it: with
        // input 5 and folder 52, "/proc/self/fd/5" would match inside
        // "/proc/self/fd/52/output.wav".
        const auto named = [&] (const juce::String& text) {
            return outputPath.isEmpty() ? text : text.replace (outputPath, item.shownOutput).replace (inputPath, item.shownInput);
        };

        report.error = named (report.error);

        for (auto& warning : report.warnings)
            warning = named (warning);
    }
};

/** The work shared by the worker threads and the message thread that watches them. */
class BatchWork
{
public:
    BatchWork (const RenderOptions& o, std::vector<BatchItem> items, const std::atomic<bool>& c,
               std::chrono::steady_clock::time_point runStarted)
        : options (o), todo (std::move (items)), cancel (c), startTime (runStarted), records (todo.size()),
          inFlight (todo.size(), 0.0)
    {
        for (auto& item : todo)
        {
            // A minimum of 1 gives an empty file some weight and keeps totalBytes above 0 whenever
            // there is an item.
            sizes.push_back (std::max ((juce::int64) 1, paths::fileSize (item.rawInput)));
            totalBytes += sizes.back();
        }
    }

    void start (int numThreads)
    {
        for (int i = 0; i < numThreads; ++i)
            threads.emplace_back ([this] { work(); });
    }

    // The started flag keeps this false before the first worker runs, when the count is 0 too. It
    // can turn true while another worker has yet to begin, so it just ends the polling; join() is
    // what makes the results final.
    bool finished() const { return runningThreads.load() == 0 && started.load(); }

    // Must be called after start() and before destruction: destroying a std::thread that is still
    // joinable ends the program.
    void join()
    {
        for (auto& t : threads)
            t.join();
    }

    /** Messages to print since the last call. */
    juce::StringArray takeMessages()
    {
        // Copying and clearing under one lock means a message added by a worker in between cannot
        // be lost.
        const std::lock_guard<std::mutex> lock (mutex);
        auto taken = messages;
        messages.clear();
        return taken;
    }

    BatchProgress::Figures figures()
    {
        BatchProgress::Figures f;
        const std::lock_guard<std::mutex> lock (mutex);
        f.filesDone = filesFinished;
        f.filesTotal = (int) todo.size();
        f.audioSecondsDone = audioSecondsDone;
        f.elapsedSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();

        // Finished files count in full and files in flight by their share. With inputs of 300 and
        // 100 bytes, the first finished and the second half done, this is 350 of 400, or 0.875.
        double bytesDone = (double) bytesFinished;

        for (size_t i = 0; i < todo.size(); ++i)
            if (inFlight[i] > 0.0)
                bytesDone += inFlight[i] * (double) sizes[i];

        f.fractionDone = totalBytes > 0 ? bytesDone / (double) totalBytes : 1.0;
        return f;
    }

    /** A record for every file: those that an interrupt kept from starting are "not started". */
    std::vector<BatchRecord> takeRecords()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<BatchRecord> all;

        for (size_t i = 0; i < todo.size(); ++i)
        {
            // An empty slot belongs to an index that no worker rendered, because cancel was set
            // first. Called after join(), so no slot can still be filled.
            if (records[i].has_value())
            {
                all.push_back (*records[i]);
                continue;
            }

            BatchRecord record;
            record.input = todo[i].shownInput;
            record.output = todo[i].shownOutput;
            record.status = BatchRecord::Status::notStarted;
            all.push_back (record);
        }

        return all;
    }

private:
    // Held by reference, like cancel below, so both must outlive the workers; runBatch() joins
    // them before it returns.
    const RenderOptions& options;
    const std::vector<BatchItem> todo;
    const std::atomic<bool>& cancel;

    std::vector<std::thread> threads;
    std::atomic<size_t> next { 0 };
    std::atomic<int> runningThreads { 0 };
    std::atomic<bool> started { false };
    const std::chrono::steady_clock::time_point startTime;

    std::mutex mutex; // guards everything below
    juce::StringArray messages;
    std::vector<std::optional<BatchRecord>> records;
    std::vector<double> inFlight;   // fraction done of each file being rendered
    std::vector<juce::int64> sizes; // of each input, at least 1
    juce::int64 totalBytes = 0, bytesFinished = 0;
    int filesFinished = 0;
    double audioSecondsDone = 0.0;

    void work()
    {
        ++runningThreads;
        started = true;

        for (;;)
        {
            // The atomic increment hands an index to one worker only. Each worker stops at its
            // first index past the end, or at one claimed after cancel, which then stays without a
            // record.
            const auto index = next++;

            if (index >= todo.size() || cancel.load())
                break;

            renderOne (index);
        }

        --runningThreads;
    }

    void renderOne (size_t index)
    {
        const auto& item = todo[index];
        // A copy for this file, since the other workers read the shared options at the same time.
        auto fileOptions = options;
        fileOptions.input = item.input;
        fileOptions.output = item.output;

        RenderReport report;
        // The part before the last slash: "/out/a/b.wav" gives "/out/a".
        const auto folder = item.rawOutput.substr (0, item.rawOutput.find_last_of ('/'));
        // Declared outside the branches so that its descriptors stay open through renderFile() and
        // until this method returns.
        Descriptors descriptors;

        // Other jobs and other shards may create the same folders at the same moment.
        juce::String folderError;

        // Both ways to fail before rendering leave their error in report and go on to the common
        // end below, so the file still gets a record. The empty branch is a failed reach(), which
        // has already filled report in.
        if (! paths::createFolders (folder, folderError))
        {
            report.exitCode = exitFileError;
            report.error = folderError;
        }
        else if (! item.namesAreUtf8 && ! descriptors.reach (item, folder, fileOptions, report))
        {
        }
        else
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                // figures() counts entries above 0, so this tiny value marks the file as in flight
                // before its first progress call.
                inFlight[index] = 1.0e-9;
            }

            const auto began = std::chrono::steady_clock::now();
            // The mutex is not held across this call: the progress callback takes it, and holding
            // it would block the other workers for the whole render.
            report = renderFile (
                fileOptions, [this, index] (double fraction) {
                    const std::lock_guard<std::mutex> lock (mutex);
                    inFlight[index] = std::max (1.0e-9, fraction);
                },
                &cancel);

            // Falls back on the time measured here when the render reported none, as one that
            // ended early may do.
            if (report.secondsTaken <= 0.0)
                report.secondsTaken = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
        }

        // Has to come before recordFor(), which copies the error text into the record.
        if (! item.namesAreUtf8)
            descriptors.nameFilesIn (item, report);

        auto record = recordFor (item, report);
        // One lock covers the move from in flight to finished, so figures() cannot count the file
        // twice or miss it. A failed file adds its full size as well, which lets the bar reach the
        // end.
        const std::lock_guard<std::mutex> lock (mutex);
        inFlight[index] = 0.0;
        bytesFinished += sizes[index];
        ++filesFinished;

        if (record.hasAudio)
            audioSecondsDone += record.durationSeconds;

        for (auto& warning : report.warnings)
            messages.add ("veln-render: warning: " + warning);

        // An interrupted file gets no message of its own; it shows up in the record and in the
        // summary's count.
        if (record.status == BatchRecord::Status::failed)
            messages.add ("veln-render: failed: " + record.input + ": " + record.error);

        records[index] = std::move (record);
    }
};
}

int runBatch (const RenderOptions& options, const std::atomic<bool>& cancel,
              std::FILE* out, std::FILE* err, bool showProgress)
{
    const auto runStarted = std::chrono::steady_clock::now();
    const auto plan = planBatch (options);

    // Paths that collide are found before anything is read or written.
    if (plan.error.isNotEmpty())
    {
        printLine (err, "veln-render: " + plan.error);
        return exitFileError;
    }

    // A refused report path ends the run here, before the output folder is made and before hours
    // of rendering could end without a report.
    if (options.hasReport())
    {
        if (const auto refusal = refusalForWrittenFile (plan, options, options.reportFile); refusal.isNotEmpty())
        {
            printLine (err, "veln-render: --report " + options.reportFile.getFullPathName() + " " + refusal
                                + "; nothing was rendered");
            return exitFileError;
        }
    }

    if (plan.earlierOutputs > 0)
        printLine (err, "veln-render: left out " + juce::String (plan.earlierOutputs)
                            + (plan.earlierOutputs == 1 ? " file that this batch writes" : " files that this batch writes")
                            + " (outputs of an earlier run in an input folder)");

    // Tests totalFiles rather than items: when it is above 0 but this run has no items, the run
    // goes on and ends with a summary of 0 files.
    if (plan.totalFiles == 0)
    {
        printLine (err, "veln-render: no WAV, AIFF or FLAC files in the inputs");
        return exitFileError;
    }

    juce::String folderError;

    // Done once up front, so a bad output folder gives one error instead of one for every file.
    if (! paths::createFolders (options.outDirPath(), folderError))
    {
        printLine (err, "veln-render: --out-dir: " + folderError);
        return exitFileError;
    }

    // The temporary files of a run that was killed (SIGKILL, a power cut) could not be removed
    // by it; this run removes those in the folders it writes to, of every shard.
    {
        // The set visits a folder once however many outputs it holds. This comes before the
        // workers start, when this run has no temporary files of its own there.
        std::set<std::string> folders;

        for (auto& output : plan.outputs)
            folders.insert (output.first.substr (0, output.first.find_last_of ('/')));

        int removed = 0;

        for (auto& folder : folders)
            removed += TemporaryOutput::removeLeftovers (folder);

        if (removed > 0)
            printLine (err, "veln-render: removed " + juce::String (removed) + " temporary "
                                + (removed == 1 ? "file" : "files") + " left by an earlier run that was stopped");
    }

    std::vector<BatchRecord> skipped, unusable;
    std::vector<BatchItem> todo;

    for (auto& item : plan.items)
    {
        // Tested before the up-to-date check, so such an item is reported as failed even with an
        // output newer than its input. It does not reach the workers and is not in the progress
        // total.
        if (item.problem.isNotEmpty())
        {
            BatchRecord record;
            record.input = item.shownInput;
            record.output = item.shownOutput;
            record.status = BatchRecord::Status::failed;
            record.error = "INPUT " + item.shownInput + " " + item.problem;
            printLine (err, "veln-render: failed: " + record.input + ": " + record.error);
            unusable.push_back (record);
        }
        else if (! options.force && isUpToDate (item))
        {
            BatchRecord record;
            record.input = item.shownInput;
            record.output = item.shownOutput;
            record.status = BatchRecord::Status::skipped;
            skipped.push_back (record);
        }
        else
        {
            todo.push_back (item);
        }
    }

    // A jobs option of 0 or less means one per CPU. There are no more threads than files, and at
    // least 1: 8 CPUs and 3 files give 3.
    const int jobs = std::max (1, std::min (options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus(),
                                            (int) todo.size()));
    BatchWork work (options, todo, cancel, runStarted);
    BatchProgress bar (err, showProgress);

    if (! todo.empty())
    {
        work.start (jobs);

        // The workers queue their messages and this thread prints them, so text and progress line
        // do not mix on err. The line is cleared before a message and drawn again by the next
        // update().
        while (! work.finished())
        {
            for (auto& message : work.takeMessages())
            {
                bar.clear();
                printLine (err, message);
            }

            bar.update (work.figures());
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        work.join();
    }

    // Picks up what was queued between the last poll and the end of the workers.
    for (auto& message : work.takeMessages())
    {
        bar.clear();
        printLine (err, message);
    }

    // Taken before the report is written, so the elapsed time covers planning and rendering but
    // not the report.
    const auto figures = work.figures();
    bar.clear();

    // The report lists the files in the order of the sorted input list.
    auto records = work.takeRecords();
    records.insert (records.end(), skipped.begin(), skipped.end());
    records.insert (records.end(), unusable.begin(), unusable.end());
    // Merges the three groups by the bytes of the UTF-8 names, independent of locale. Being
    // stable, it keeps records with the same input name in the order they were added.
    std::stable_sort (records.begin(), records.end(),
                      [] (const BatchRecord& a, const BatchRecord& b) { return a.input.toStdString() < b.input.toStdString(); });

    int done = 0, failed = 0, interrupted = 0, notStarted = 0;
    double audioSeconds = 0.0;
    juce::StringArray failures;

    for (auto& r : records)
    {
        if (r.status == BatchRecord::Status::done)
        {
            ++done;
            audioSeconds += r.durationSeconds;
        }
        if (r.status == BatchRecord::Status::interrupted)
            ++interrupted;
        if (r.status == BatchRecord::Status::notStarted)
            ++notStarted;
        if (r.status == BatchRecord::Status::failed)
        {
            ++failed;
            failures.add ("  " + r.input + ": " + r.error);
        }
    }

    int status = exitOk;

    if (options.hasReport())
    {
        juce::String error;

        // A report that cannot be written does not stop the summary; the error is kept in status
        // for the final return.
        if (! writeReport (options.reportFile, records, error))
        {
            printLine (err, "veln-render: " + error);
            status = exitFileError;
        }
    }

    const auto wall = figures.elapsedSeconds;
    juce::String summary;
    summary << plan.items.size() << (plan.items.size() == 1 ? " file" : " files");

    // The index counts from 0 but is shown from 1: index 0 of 4 reads "shard 1/4".
    if (options.shardCount > 1)
        summary << " (shard " << options.shardIndex + 1 << "/" << options.shardCount << " of " << plan.totalFiles << ")";

    summary << ": " << done << " done, " << (int) skipped.size() << " skipped (up to date), " << failed << " failed";

    // Cancel is tested too, because it can come when no file was in flight and leave files that
    // were not started.
    if (interrupted > 0 || cancel.load())
        summary << ", " << interrupted << " abandoned, " << notStarted << " not started";

    summary << "; " << BatchProgress::clockText (audioSeconds) << " of audio in " << juce::String (wall, 1) << " s";

    // 5400 seconds of audio in 60 seconds reads "90.0x real time". The test avoids a division by
    // zero and leaves the rate out when nothing was rendered.
    if (wall > 0.0 && audioSeconds > 0.0)
        summary << " (" << juce::String (audioSeconds / wall, 1) << "x real time, " << jobs
                << (jobs == 1 ? " job)" : " jobs)");

    printLine (out, summary);

    // An interrupt outranks failures: with both, the exit status is exitInterrupted and the list
    // of failures is not repeated, though each was printed as it happened.
    if (cancel.load())
    {
        printLine (err, "veln-render: interrupted; the files in flight were abandoned and no partial output was written");
        return exitInterrupted;
    }

    if (failed > 0)
    {
        printLine (err, "veln-render: " + juce::String (failed) + (failed == 1 ? " file" : " files") + " failed:");

        for (auto& line : failures)
            printLine (err, line);

        return exitFileError;
    }

    // Still exitOk unless writing the report failed.
    return status;
}
}
