/*
 * Gathers the checks into the one table that fixes the order they run in. Each row pairs a name
 * and a description with a function defined elsewhere.
 */
#include "tools/validator/Check.h"

namespace validator
{
// These signatures must match both the definitions and the run pointer in Check. A new check needs
// a declaration here and a row below.
CheckResult checkParameters (PluginHost&);
CheckResult checkPrograms (PluginHost&);
CheckResult checkLatency (PluginHost&);
CheckResult checkProcessing (PluginHost&);
CheckResult checkDelay (PluginHost&);
CheckResult checkAutomation (PluginHost&);
CheckResult checkState (PluginHost&);
CheckResult checkEditor (PluginHost&);
CheckResult checkBypass (PluginHost&);

const std::vector<Check>& allChecks()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<Check> checks {
        { "parameters", "ten parameters with their names, defaults and ranges", checkParameters },
        { "programs", "nine programs with their names; choosing one reaches the parameters", checkPrograms },
        { "latency", "reported latency per sample rate and mode; the host is told of changes", checkLatency },
        { "processing", "44.1 to 192 kHz, blocks of 1 to 4096 samples: no NaN, Inf or denormal output", checkProcessing },
        { "delay", "with suppression off the output is the input, delayed by the reported latency", checkDelay },
        { "automation", "random parameter changes every 32 samples: output stays finite", checkAutomation },
        { "state", "state saved and loaded into a fresh instance gives the same parameters, noise print and bytes", checkState },
        { "editor", "the editor opens and closes while audio runs", checkEditor },
        { "bypass", "bypass keeps the reported latency: switching it neither shifts nor jumps the signal", checkBypass },
    };
    return checks;
}
}
