// Judges a recording of the microphone chain: channel 1 is the input as the filter received it,
// channel 2 the virtual source. Prints what it measured and fails with exit code 1 when the
// mode's limits are not met.
//
//   veln-mic-measure latency <plug-in .so>             prints the latency the plug-in reports
//   veln-mic-measure <mode> <recording> <latency> <speech start s> <speech end s> <length s>
//     modes: suppress, bypass, listen
//   veln-mic-measure step <recording> <latency> <after s>
//     prints when (in seconds from the recording's first sample) the output, which removed the
//     noise, first comes out at the input's level for good after <after> seconds: the moment a
//     live "reduction 0" reached the sound
#include "mic/MicPorts.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

int reportedLatency (const char* library)
{
    void* handle = dlopen (library, RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        std::fprintf (stderr, "%s\n", dlerror());
        return -1;
    }

    auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor"));
    const LV2_Descriptor* d = entry != nullptr ? entry (0) : nullptr;
    LV2_Handle plugin = d != nullptr ? d->instantiate (d, rate, "", nullptr) : nullptr;

    if (plugin == nullptr)
        return -1;

    float controls[ParamIds::count], latency = -1.0f, in[64] {}, out[64] {};

    for (int i = 0; i < ParamIds::count; ++i)
    {
        controls[i] = paramtable::definitions[i].defaultValue;
        d->connect_port (plugin, micports::firstParameter + (uint32_t) i, &controls[i]);
    }

    d->connect_port (plugin, micports::latency, &latency);
    d->connect_port (plugin, micports::input (0), in);
    d->connect_port (plugin, micports::output (micports::variants[0], 0), out);
    d->activate (plugin);
    d->run (plugin, 64);
    d->cleanup (plugin);
    return (int) latency;
}

double db (double energy, size_t count)
{
    return count == 0 ? -200.0 : 10.0 * std::log10 (energy / (double) count + 1.0e-20);
}

struct Recording
{
    std::vector<float> in, out;
    size_t start = 0; // first sample of the played file in the input channel
};

bool load (const char* path, Recording& r)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));

    if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples <= 0)
    {
        std::fprintf (stderr, "%s is not a two-channel recording\n", path);
        return false;
    }

    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (2, length);
    reader->read (&buffer, 0, length, 0, true, true);
    r.in.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    r.out.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + length);

    while (r.start < r.in.size() && std::abs (r.in[r.start]) < 1.0e-7f)
        ++r.start;

    if (r.start == r.in.size())
    {
        std::fprintf (stderr, "the input channel is silent\n");
        return false;
    }

    return true;
}

// The lag (0 to 8192 samples) at which the output best matches the input, over the loudest
// second of the input.
int measureDelay (const Recording& r)
{
    const size_t window = (size_t) rate, maxLag = 8192;
    size_t best = r.start;
    double bestEnergy = 0.0;

    for (size_t s = r.start; s + window + maxLag < r.in.size(); s += window / 4)
    {
        double e = 0.0;

        for (size_t i = s; i < s + window; ++i)
            e += (double) r.in[i] * r.in[i];

        if (e > bestEnergy)
        {
            bestEnergy = e;
            best = s;
        }
    }

    int bestLag = -1;
    double bestScore = -1.0e30;

    for (size_t lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;

        for (size_t i = best; i < best + window; ++i)
            sum += (double) r.in[i] * r.out[i + lag];

        if (sum > bestScore)
        {
            bestScore = sum;
            bestLag = (int) lag;
        }
    }

    return bestLag;
}

struct Levels
{
    double inputDb, outputDb;
};

// Energy of input and delayed output over [from, to) seconds of the file; with speechOnly, only
// 20 ms frames in which the input is within 25 dB of the stretch's loudest frame count.
Levels levels (const Recording& r, int delay, double from, double to, bool speechOnly)
{
    const size_t frame = (size_t) (0.02 * rate);
    const size_t a = r.start + (size_t) (from * rate), b = std::min (r.start + (size_t) (to * rate), r.in.size() - (size_t) delay);
    std::vector<double> frameIn, frameOut;

    for (size_t s = a; s + frame <= b; s += frame)
    {
        double ei = 0.0, eo = 0.0;

        for (size_t i = s; i < s + frame; ++i)
        {
            ei += (double) r.in[i] * r.in[i];
            eo += (double) r.out[i + (size_t) delay] * r.out[i + (size_t) delay];
        }

        frameIn.push_back (ei);
        frameOut.push_back (eo);
    }

    const double loudest = frameIn.empty() ? 0.0 : *std::max_element (frameIn.begin(), frameIn.end());
    double ei = 0.0, eo = 0.0;
    size_t count = 0;

    for (size_t f = 0; f < frameIn.size(); ++f)
    {
        if (speechOnly && frameIn[f] < loudest * std::pow (10.0, -2.5))
            continue;

        ei += frameIn[f];
        eo += frameOut[f];
        count += frame;
    }

    return { db (ei, count), db (eo, count) };
}

bool check (bool ok, const char* what)
{
    std::printf ("%s: %s\n", ok ? "ok" : "FAILED", what);
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "latency")
    {
        const int latency = reportedLatency (argv[2]);
        std::printf ("%d\n", latency);
        return latency >= 0 ? 0 : 1;
    }

    if (argc == 5 && std::string (argv[1]) == "step")
    {
        Recording r;

        if (! load (argv[2], r))
            return 1;

        const auto latency = (size_t) std::max (0, std::atoi (argv[3]));
        const auto from = (size_t) (std::atof (argv[4]) * rate);

        // A cycle the sound server missed under load (a run of exact zeros in the input once it
        // started) is not the microphone's doing: exit code 3 asks the caller to run again.
        for (size_t i = r.start, zeros = 0; i + (size_t) rate / 2 < r.in.size(); ++i)
        {
            zeros = r.in[i] == 0.0f ? zeros + 1 : 0;

            if (zeros >= 64)
            {
                std::printf ("the input dropped out at %.3f s\n", (double) i / rate);
                return 3;
            }
        }
        const size_t frame = (size_t) (0.01 * rate);
        std::vector<double> ratioDb; // output (delayed by the latency) over input, per 10 ms

        for (size_t s = from; s + frame + latency <= r.in.size(); s += frame)
        {
            double ei = 0.0, eo = 0.0;

            for (size_t i = s; i < s + frame; ++i)
            {
                ei += (double) r.in[i] * r.in[i];
                eo += (double) r.out[i + latency] * r.out[i + latency];
            }

            ratioDb.push_back (10.0 * std::log10 ((eo + 1.0e-20) / (ei + 1.0e-20)));
        }

        // Reduced before: most frames 10 dB down or more. Then the first frame from which ten in
        // a row are within 4 dB of the input.
        size_t reduced = 0, step = ratioDb.size();

        for (size_t f = 0; f + 10 <= ratioDb.size(); ++f)
        {
            bool level = true;

            for (size_t g = f; g < f + 10; ++g)
                level = level && ratioDb[g] > -4.0;

            if (level)
            {
                step = f;
                break;
            }

            reduced += ratioDb[f] < -10.0 ? 1 : 0;
        }

        if (step == ratioDb.size() || step < 20 || reduced * 10 < step * 8)
        {
            std::printf ("no step from reduced to the input's level after %.2f s (%zu of %zu frames reduced before)\n",
                         std::atof (argv[4]), reduced, step);
            return 1;
        }

        std::printf ("%.3f\n", (double) (from + step * frame) / rate);
        return 0;
    }

    if (argc != 7)
    {
        std::fprintf (stderr, "usage: %s latency <plug-in> | <suppress|bypass|listen> <recording> <latency> <speech start> <speech end> <length>\n", argv[0]);
        return 2;
    }

    const std::string mode = argv[1];
    const int latency = std::atoi (argv[3]);
    const double speechStart = std::atof (argv[4]), speechEnd = std::atof (argv[5]), length = std::atof (argv[6]);

    Recording r;

    if (! load (argv[2], r))
        return 1;

    // A run of exact zeros inside the played stretch is a cycle the sound server missed (a
    // loaded machine), not the plug-in's doing; exit code 3 asks the caller to run again.
    // (The player may leave out the file's last partial cycle, so its last 0.1 s is not looked at.)
    const size_t played = std::min (r.start + (size_t) ((length - 0.1) * rate), r.in.size());

    for (size_t i = r.start, zeros = 0; i < played; ++i)
    {
        zeros = r.in[i] == 0.0f ? zeros + 1 : 0;

        if (zeros >= 64)
        {
            std::printf ("the input dropped out at %.3f s of the file\n", (double) (i - r.start) / rate);
            return 3;
        }
    }

    const int delay = measureDelay (r);
    const auto before = levels (r, delay, 3.0, speechStart - 0.05, false);
    const auto after = levels (r, delay, speechEnd + 0.3, length - 0.1, false);
    const auto speech = levels (r, delay, speechStart, speechEnd, true);

    std::printf ("delay %d samples (reported %d)\n", delay, latency);
    std::printf ("noise 3 s to speech: input %.2f dB, output %.2f dB\n", before.inputDb, before.outputDb);
    std::printf ("noise after speech:  input %.2f dB, output %.2f dB\n", after.inputDb, after.outputDb);
    std::printf ("speech:              input %.2f dB, output %.2f dB\n", speech.inputDb, speech.outputDb);

    bool ok = true;

    // The hum cut's high-pass moves the correlation peak of processed sound by up to a sample;
    // the exact delay is checked where the output is the untouched input (bypass).
    const bool delayNear = std::abs (delay - latency) <= 1;

    if (mode == "suppress")
    {
        ok &= check (delayNear, "the measured delay is the reported latency (within the hum cut's phase)");
        ok &= check (before.inputDb - before.outputDb >= 12.0, "noise before the speech at least 12 dB lower");
        ok &= check (after.inputDb - after.outputDb >= 12.0, "noise after the speech at least 12 dB lower");
        ok &= check (std::abs (speech.outputDb - speech.inputDb) <= 1.5, "speech level within 1.5 dB");
    }
    else if (mode == "bypass")
    {
        // Per 20 ms frame: a real fault (a wrong delay, any processing) shows in every frame; a
        // cycle the sound server missed under load shows in the few frames around it.
        const size_t frame = (size_t) (0.02 * rate);
        const size_t end = std::min (r.start + (size_t) (length * rate), r.in.size() - (size_t) delay);
        size_t frames = 0, exact = 0;
        double worstDb = -200.0;

        for (size_t s = r.start; s + frame <= end; s += frame)
        {
            double residual = 0.0, energy = 0.0;

            for (size_t i = s; i < s + frame; ++i)
            {
                const double d = (double) r.out[i + (size_t) delay] - r.in[i];
                residual += d * d;
                energy += (double) r.in[i] * r.in[i];
            }

            const double residualDb = 10.0 * std::log10 (residual / (energy + 1.0e-30) + 1.0e-20);
            worstDb = std::max (worstDb, residualDb);
            ++frames;
            exact += residualDb <= -60.0 ? 1 : 0;
        }

        const double share = frames > 0 ? (double) exact / (double) frames : 0.0;
        std::printf ("frames within -60 dB of the delayed input: %zu of %zu (worst %.2f dB)\n", exact, frames, worstDb);
        ok &= check (delay == latency, "the measured delay is the reported latency");
        ok &= check (share >= 0.97, "the output is the input, delayed (97 % of the frames or more)");
    }
    else if (mode == "listen")
    {
        ok &= check (delayNear, "the measured delay is the reported latency (within the hum cut's phase)");
        ok &= check (std::abs (before.outputDb - before.inputDb) <= 6.0 && std::abs (after.outputDb - after.inputDb) <= 6.0,
                     "the noise-only stretches come out at about the level of the noise (less the hum cut's share)");
        ok &= check (speech.inputDb - speech.outputDb >= 10.0, "the speech is not in the removed part");
    }
    else
    {
        std::fprintf (stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }

    return ok ? 0 : 1;
}
