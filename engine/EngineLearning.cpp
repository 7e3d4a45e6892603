// Noise print learning, clearing, publishing and loading (audio thread).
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

    if (clearPrintRequested.exchange (false))
    {
        printValid = false;
        printAvailable = false;

        if (printLock.tryEnter())
        {
            publishedPrint.clear();   // keeps its storage for the next publish
            printLock.exit();
        }
    }

    if (loadPrintRequested.load())
    {
        noiseprint::Points points;
        bool copied = false;

        if (printLock.tryEnter())
        {
            if (publishedPrint.size() == (size_t) noiseprint::numPoints)
            {
                std::copy (publishedPrint.begin(), publishedPrint.end(), points.begin());
                copied = true;
            }

            printLock.exit();
        }

        // A print that is all floor is no print: the request is done, and what was there stays.
        if (copied && ! loadPublishedPrint (points))
        {
            loadPrintRequested = false;

            if (printLock.tryEnter())
            {
                if (printValid)
                    publishedPrint.assign (printPoints.begin(), printPoints.end());
                else
                    publishedPrint.clear();

                printLock.exit();
            }
        }

        if (printValid)
            loadPrintRequested = false;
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
