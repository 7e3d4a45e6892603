// Noise print learning, clearing, publishing and loading (audio thread), and the print hand-over
// of the other threads.
#include "engine/SuppressionEngine.h"

#include <algorithm>

void SuppressionEngine::handleRequests()
{
    if (learnRequested.exchange (false))
    {
        learnRefused = false;
        learning = true;
        learnCount = 0;
        learnSoundFrames = 0;
        learnProgress = 0.0f;
        std::fill_n (learnSum.begin(), (size_t) numBins, 0.0f);
    }

    // Both print requests are taken with printLock held, the lock under which the other threads
    // raise and withdraw them (loadPrint, clearPrint): a request is consumed only when it is
    // carried out, and one raised meanwhile stays for the next block.
    if (clearPrintRequested.load() && printLock.tryEnter())
    {
        if (clearPrintRequested.exchange (false))
        {
            printValid = false;
            printAvailable = false;
            publishedPrint.clear(); // keeps its storage for the next publish
        }

        printLock.exit();
    }

    if (loadPrintRequested.load() && printLock.tryEnter())
    {
        noiseprint::Points points;
        const bool copied = publishedPrint.size() == (size_t) noiseprint::numPoints;

        if (copied)
            std::copy (publishedPrint.begin(), publishedPrint.end(), points.begin());

        // Without a print to take the request waits, as long as the engine has none either.
        if (copied || printValid)
            loadPrintRequested = false;

        printLock.exit();

        // A print that is all floor is no print: the request is done, and what was there is
        // published again, unless another print was handed over meanwhile.
        if (copied && ! loadPublishedPrint (points) && printLock.tryEnter())
        {
            if (! loadPrintRequested.load())
            {
                if (printValid)
                    publishedPrint.assign (printPoints.begin(), printPoints.end());
                else
                    publishedPrint.clear();
            }

            printLock.exit();
        }
    }
}

void SuppressionEngine::learnStep()
{
    const int K = numBins;
    const float* p = power.data();
    float* sum = learnSum.data();

    float framePower = 0.0f;

    for (int k = 0; k < K; ++k)
    {
        sum[k] += p[k];
        framePower += p[k];
    }

    // White noise of variance s^2 gives s^2 n / 4 summed over the bins.
    if (4.0f * framePower / (float) n >= learnFloorPower)
        ++learnSoundFrames;

    ++learnCount;

    const int target = std::max (8, (int) (2.0 * fs / (double) hopSize));
    learnProgress = (float) learnCount / (float) target;

    if (learnCount >= target)
        finishLearning();
}

void SuppressionEngine::finishLearning()
{
    const float count = (float) learnCount;

    // A learn over silence (a muted input, digital zeros) would replace a good print with the
    // floor, and then nothing would be removed. Most of its frames must hold sound; the first
    // few still overlap what came before the request.
    if (2 * learnSoundFrames <= learnCount)
    {
        learnRefused = true;
        learning = false;
        learnProgress = 0.0f;
        return;
    }

    for (int k = 0; k < numBins; ++k)
        noisePrint[(size_t) k] = noiseprint::floored (learnSum[(size_t) k] / count);

    printValid = true;
    printAvailable = true;
    seedFromPrint();
    publishPrint();
    learning = false;
    learnProgress = 1.0f;
}

void SuppressionEngine::publishPrint()
{
    noiseprint::toPoints (noisePrint.data(), numBins, binHz, printPoints);

    const juce::SpinLock::ScopedLockType l (printLock);

    // Storage with room for the print is kept ready, so publishing never allocates.
    if (publishedPrint.capacity() < (size_t) noiseprint::numPoints
        && spareStorage.capacity() >= (size_t) noiseprint::numPoints)
        publishedPrint.swap (spareStorage);

    publishedPrint.assign (printPoints.begin(), printPoints.end());
}

void SuppressionEngine::loadPrint (const noiseprint::Points& points)
{
    const juce::SpinLock::ScopedLockType l (printLock);
    publishedPrint.assign (points.begin(), points.end());
    clearPrintRequested = false;
    loadPrintRequested = true;
}

bool SuppressionEngine::copyPrint (noiseprint::Points& points) const
{
    const juce::SpinLock::ScopedLockType l (printLock);

    if (publishedPrint.size() != points.size())
        return false;

    std::copy (publishedPrint.begin(), publishedPrint.end(), points.begin());
    return true;
}

void SuppressionEngine::clearPrint()
{
    const juce::SpinLock::ScopedLockType l (printLock);
    publishedPrint.clear();
    loadPrintRequested = false;
    clearPrintRequested = true;
}

bool SuppressionEngine::loadPublishedPrint (const noiseprint::Points& points)
{
    // Stored prints are floored like learned ones; one that is all floor (zeros, say) is none.
    noiseprint::Points floored;
    bool anyAboveFloor = false;

    for (size_t i = 0; i < points.size(); ++i)
    {
        floored[i] = noiseprint::floored (points[i]);
        anyAboveFloor = anyAboveFloor || floored[i] > noiseprint::floor;
    }

    if (! anyAboveFloor)
        return false;

    printPoints = floored;
    noiseprint::toBins (printPoints, numBins, binHz, noisePrint.data());
    printValid = true;
    printAvailable = true;
    seedFromPrint();
    return true;
}

void SuppressionEngine::rebuildPrintForGrid()
{
    noiseprint::toBins (printPoints, numBins, binHz, noisePrint.data());
}

void SuppressionEngine::seedFromPrint()
{
    tracker.seed (noisePrint.data(), numBins, bias);
}
