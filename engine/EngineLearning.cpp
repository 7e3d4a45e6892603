// Noise print learning, clearing, publishing and loading (audio thread).
#include "engine/SuppressionEngine.h"

#include <algorithm>

void SuppressionEngine::handleRequests()
{
    if (learnRequested.exchange (false))
    {
        learning = true;
        learnCount = 0;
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

        if (copied)
            loadPublishedPrint (points);

        if (printValid)
            loadPrintRequested = false;
    }
}

void SuppressionEngine::learnStep()
{
    const int K = numBins;
    const float* p = power.data();
    float* sum = learnSum.data();

    for (int k = 0; k < K; ++k)
        sum[k] += p[k];

    ++learnCount;

    const int target = std::max (8, (int) (2.0 * fs / (double) hopSize));
    learnProgress = (float) learnCount / (float) target;

    if (learnCount >= target)
        finishLearning();
}

void SuppressionEngine::finishLearning()
{
    const float count = (float) learnCount;

    for (int k = 0; k < numBins; ++k)
        noisePrint[(size_t) k] = std::max (learnSum[(size_t) k] / count, 1.0e-12f);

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

void SuppressionEngine::loadPublishedPrint (const noiseprint::Points& points)
{
    printPoints = points;
    noiseprint::toBins (printPoints, numBins, binHz, noisePrint.data());
    printValid = true;
    printAvailable = true;
    seedFromPrint();
}

void SuppressionEngine::rebuildPrintForGrid()
{
    noiseprint::toBins (printPoints, numBins, binHz, noisePrint.data());
}

void SuppressionEngine::seedFromPrint()
{
    tracker.seed (noisePrint.data(), numBins, bias);
}
