// run() of both microphone plug-ins allocates nothing and takes no mutex, whatever the host does
// to the control ports between blocks.
#include "MicTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <limits>
#include <pthread.h>
#include <random>

namespace
{
thread_local bool countingLocks = false;
std::atomic<int> mutexLocks { 0 };

using LockFunction = int (*) (pthread_mutex_t*);

LockFunction realFunction (const char* name)
{
    return reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
}
} // namespace

// Every mutex lock in this executable (JUCE's critical sections, std::mutex) passes here.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const LockFunction real = realFunction ("pthread_mutex_lock");

    if (countingLocks)
        ++mutexLocks;

    return real (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const LockFunction real = realFunction ("pthread_mutex_trylock");

    if (countingLocks)
        ++mutexLocks;

    return real (mutex);
}

namespace
{
struct CountingLocks
{
    CountingLocks() { countingLocks = true; }
    ~CountingLocks() { countingLocks = false; }
};

void fillNoise (MicHost& host, std::mt19937& random, int numSamples)
{
    std::normal_distribution<float> noise (0.0f, 0.05f);

    for (auto& channel : host.inputs)
        for (int i = 0; i < numSamples; ++i)
            channel[(size_t) i] = noise (random);
}
} // namespace

TEST (MicRun, AllocatesNothingAndLocksNoMutex)
{
    // With a worker, run also schedules the hand-off checks.
    for (int variant = 0; variant < 2 * micports::numVariants; ++variant)
    {
        MicHost host (variant % micports::numVariants, 4096, 48000.0, variant >= micports::numVariants);
        ASSERT_NE (host.handle, nullptr);
        host.descriptor->activate (host.handle);

        // Warm up every path once so first-use work is not what the test sees.
        std::mt19937 random (7);
        fillNoise (host, random, 1024);
        host.descriptor->run (host.handle, 1024);

        // A print handed over by a restored state is taken up inside the counted blocks.
        host.restorePrint (7.0e-7f, "Counted");

        const int blockSizes[] = { 1, 7, 64, 128, 480, 1024, 4096, 0 };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();

        alloccount::allocations = 0;
        alloccount::deallocations = 0;
        mutexLocks = 0;

        {
            alloccount::Counting counting;
            CountingLocks locks;

            for (int block = 0; block < 400; ++block)
            {
                const int n = blockSizes[block % 8];
                fillNoise (host, random, n);

                // Every control through its range and beyond it, the latency mode both ways.
                host.control (ParamIds::quality) = (block / 50) % 2 == 0 ? 0.0f : 1.0f;
                host.control (ParamIds::reduction) = (float) (block % 50);
                host.control (ParamIds::threshold) = block % 13 == 0 ? nan : -90.0f + (float) (block % 80);
                host.control (ParamIds::sensitivity) = block % 17 == 0 ? inf : (float) (block % 120);
                host.control (ParamIds::listen) = (block / 25) % 2 == 0 ? 0.0f : 1.0f;
                host.control (ParamIds::autoMode) = (block / 40) % 2 == 0 ? 1.0f : 0.0f;
                host.control (ParamIds::humCut) = (block / 30) % 2 == 0 ? 1.0f : 0.0f;

                host.descriptor->run (host.handle, (uint32_t) n);
            }
        }

        EXPECT_EQ (alloccount::allocations.load(), 0) << host.variant.name;
        EXPECT_EQ (alloccount::deallocations.load(), 0) << host.variant.name;
        EXPECT_EQ (mutexLocks.load(), 0) << host.variant.name;
        EXPECT_TRUE (host.instance().engine.hasPrint()) << host.variant.name;

        // It kept working: the last block's output is finite and the latency is the frame.
        for (auto& channel : host.outputs)
            for (float v : channel)
                ASSERT_TRUE (std::isfinite (v));

        EXPECT_TRUE (host.latency == 1024.0f || host.latency == 512.0f) << host.latency;
    }
}

TEST (MicRun, TheLockCounterSeesALock)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    mutexLocks = 0;

    {
        CountingLocks locks;
        pthread_mutex_lock (&mutex);
        pthread_mutex_unlock (&mutex);
    }

    EXPECT_EQ (mutexLocks.load(), 1);
}
