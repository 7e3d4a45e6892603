#pragma once

#include "engine/SuppressionEngine.h"
#include "mic/MicPorts.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

// One microphone plug-in instance: the engine, the ports' buffers and the print hand-off.
// Everything but run happens on the host's instantiation thread; run is the audio thread's and
// neither allocates nor locks.
class MicInstance
{
public:
    using Logger = std::function<void (const std::string&)>;

    // printPath: the hand-off file (empty: none); statusPath: where checkHandoff reports what
    // the microphone runs with (empty: nowhere); noisePath: where checkHandoff keeps the last
    // noise estimate, which a start without a hand-off print takes as its print so that AUTO
    // starts from it instead of from nothing (empty: not kept).
    MicInstance (const micports::Variant& variant, double sampleRate, std::string printPath, Logger log,
                 std::string statusPath = {}, std::string noisePath = {});

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;

    // The print in use (false when there is none), for the host's state save; may run while run
    // does.
    bool currentPrint (noiseprint::Points& points);
    std::string presetName() const;

    // From a restored state: a print of exactly 128 valid values, which then outranks the
    // hand-off file, or none (then the file, if good, is used, else AUTO with the state's name).
    void restore (const noiseprint::Points* points, const std::string& presetName);

    // Audio thread: true once per checkInterval seconds of audio while no check is pending; the
    // host's worker then calls checkHandoff, which ends the pending check.
    bool checkDue (uint32_t numSamples) noexcept;
    void checkFailed() noexcept { checkPending.store (false); }

    // Never on the audio thread: takes the hand-off file again when it was replaced, changed or
    // removed since it was last read (unless a restored state holds the print), so a new print
    // reaches a running microphone; then writes the status file if what it says has changed.
    void checkHandoff();

    static constexpr double checkInterval = 0.25;
    static constexpr int checksPerEstimate = 20; // the estimate is kept every five seconds

    SuppressionEngine engine;

private:
    // What tells one version of the hand-off file from another (all zero when it is missing).
    struct FileStamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNs = 0;
        bool operator== (const FileStamp& o) const
        {
            return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
        }
    };

    static FileStamp stampOf (const std::string& path);
    static bool writeAtomically (const std::string& path, const std::string& text);
    void writeStatus();
    void keepNoiseEstimate();
    bool useNoiseEstimate();
    void loadHandoffFile();
    void usePrint (const noiseprint::Points& points);
    void dropPrint();
    void report (const std::string& message);
    // The real value of the parameter of host index `index`: its port clamped to the range, the
    // default while the port is unconnected or not a number.
    float controlValue (int index) const noexcept;

    const micports::Variant& variant;
    const std::string printPath, statusPath, noisePath;
    Logger log;
    mutable std::mutex nameLock; // name is read by the state save and written by the worker
    std::string name, stateName, lastReport, lastStatus;
    std::atomic<bool> printFromState { false };
    bool printFromEstimate = false; // the print in use is the kept noise estimate (worker's)
    int checksSinceEstimate = 0;
    std::vector<float> spectrum; // the worker's copy of the engine's noise spectrum
    FileStamp handoffStamp;
    std::atomic<bool> checkPending { false };
    uint32_t samplesSinceCheck = 0, checkSamples = 12000;

    const float* controls[ParamIds::count] {};
    float* latencyPort = nullptr;
    const float* inputs[2] {};
    float* outputs[2] {};
    juce::AudioBuffer<float> buffer;
};
