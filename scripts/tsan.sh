#!/usr/bin/env bash
# Builds the engine and processor tests in which threads share state with ThreadSanitizer in a
# build folder of its own and runs them: the audio thread and the message thread sharing the
# engine, and a host thread restoring states and changing programs while the editor reads the
# preset manager. A data race report makes the run fail. JUCE is compiled with the sanitizer
# too, so its atomics and locks are seen. Only those tests' files are compiled so
# (veln_tests_<suite>_threads, the THREADS files of tests/<suite>/CMakeLists.txt), at -O1 as
# ThreadSanitizer recommends; a test of the filtered group in another file of the suite stops
# the run, so none is left out unseen.
#   TSAN_BUILD_DIR  build folder (default: build/tsan)
#   TSAN_FILTER     GoogleTest filter of the engine tests to run (default: EngineThreads.*);
#                   when given, the whole engine suite is built
#   TSAN_PROCESSOR_FILTER  the same for the processor tests (default: PresetThreads.*)
#   JOBS            parallel compile jobs (default: the number of cores)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/bootstrap.sh"

BUILD_DIR="${TSAN_BUILD_DIR:-$ROOT/build/tsan}"
JOBS="${JOBS:-$(nproc)}"

# suite:filter:executable
runs=()
if [ -n "${TSAN_FILTER:-}" ]; then runs+=("engine:$TSAN_FILTER:veln_tests_engine"); else runs+=("engine:EngineThreads.*:veln_tests_engine_threads"); fi
if [ -n "${TSAN_PROCESSOR_FILTER:-}" ]; then runs+=("processor:$TSAN_PROCESSOR_FILTER:veln_tests_processor"); else runs+=("processor:PresetThreads.*:veln_tests_processor_threads"); fi
targets=()
for run in "${runs[@]}"; do targets+=("${run##*:}"); done

# RelWithDebInfo with -O1: JUCE's recommended flags add -O3 to Release builds only.
SANITIZE="-fsanitize=thread -fno-omit-frame-pointer"
# Warnings are the release and Debug builds' to report (-O1 warns of other things).
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELN_WERROR=OFF \
    -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DVELN_JUCE_HOSTING=OFF \
    -DVELN_BUILD_TESTS=ON -DVELN_BUILD_TOOLS=OFF -DVELN_BUILD_BENCHMARKS=OFF >/dev/null \
    || die "configuring the ThreadSanitizer build in $BUILD_DIR failed"
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "${targets[@]}" -- --no-print-directory \
    || die "building the engine and processor tests with ThreadSanitizer failed"

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"

for run in "${runs[@]}"; do
    IFS=: read -r suite filter target <<<"$run"
    exe="$(find "$BUILD_DIR" -type f -name "$target" -perm -u+x | head -n 1)"
    [ -n "$exe" ] || die "$target was not built"

    if [ "$target" = "veln_tests_${suite}_threads" ]; then
        group="${filter%%.*}"
        defined=$(grep -hoE "TEST(_F)? *\( *$group *, *[A-Za-z0-9_]+" "$ROOT/tests/$suite/"*.cpp | sed -E 's/.*, *//' | sort)
        built=$("$exe" --gtest_list_tests --gtest_filter="$filter" | sed -n 's/^  \([A-Za-z0-9_]*\).*/\1/p' | sort)
        [ -n "$defined" ] && [ "$defined" = "$built" ] \
            || die "tests/$suite defines $group tests that $target does not hold (add their file to THREADS in tests/$suite/CMakeLists.txt): $(comm -23 <(echo "$defined") <(echo "$built") | tr '\n' ' ')"
    fi

    note "running $filter under ThreadSanitizer"
    xvfb-run -a "$exe" --gtest_filter="$filter" || die "ThreadSanitizer run of $filter failed"
done
