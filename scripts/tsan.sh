#!/usr/bin/env bash
# Builds the engine and processor test suites with ThreadSanitizer in a build folder of its own
# and runs the tests in which threads share state: the audio thread and the message thread
# sharing the engine, and a host thread restoring states and changing programs while the editor
# reads the preset manager. A data race report makes the run fail. JUCE is compiled with the
# sanitizer too, so its atomics and locks are seen.
#   TSAN_BUILD_DIR  build folder (default: build/tsan)
#   TSAN_FILTER     GoogleTest filter of the engine tests to run (default: EngineThreads.*)
#   TSAN_PROCESSOR_FILTER  the same for the processor tests (default: PresetThreads.*)
#   JOBS            parallel compile jobs (default: the number of cores)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/bootstrap.sh"

BUILD_DIR="${TSAN_BUILD_DIR:-$ROOT/build/tsan}"
FILTER="${TSAN_FILTER:-EngineThreads.*}"
PROCESSOR_FILTER="${TSAN_PROCESSOR_FILTER:-PresetThreads.*}"
JOBS="${JOBS:-$(nproc)}"

SANITIZE="-fsanitize=thread -fno-omit-frame-pointer -g"
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "$(werror_arg)" \
    -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DVELN_BUILD_TESTS=ON -DVELN_BUILD_TOOLS=OFF -DVELN_BUILD_BENCHMARKS=OFF >/dev/null \
    || die "configuring the ThreadSanitizer build in $BUILD_DIR failed"
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target veln_tests_engine veln_tests_processor -- --no-print-directory \
    || die "building the engine and processor tests with ThreadSanitizer failed"

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"

for run in "veln_tests_engine:$FILTER" "veln_tests_processor:$PROCESSOR_FILTER"; do
    suite="${run%%:*}"
    filter="${run#*:}"
    exe="$(find "$BUILD_DIR" -type f -name "$suite" -perm -u+x | head -n 1)"
    [ -n "$exe" ] || die "$suite was not built"

    note "running $filter under ThreadSanitizer"
    xvfb-run -a "$exe" --gtest_filter="$filter" || die "ThreadSanitizer run of $filter failed"
done
