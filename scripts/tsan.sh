#!/usr/bin/env bash
# Builds the engine test suite with ThreadSanitizer in a build folder of its own and runs the
# tests in which the audio thread and the message thread share the engine. A data race report
# makes the run fail. JUCE is compiled with the sanitizer too, so its atomics and locks are seen.
#   TSAN_BUILD_DIR  build folder (default: build/tsan)
#   TSAN_FILTER     GoogleTest filter of the tests to run (default: EngineThreads.*)
#   JOBS            parallel compile jobs (default: the number of cores)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/bootstrap.sh"

BUILD_DIR="${TSAN_BUILD_DIR:-$ROOT/build/tsan}"
FILTER="${TSAN_FILTER:-EngineThreads.*}"
JOBS="${JOBS:-$(nproc)}"

SANITIZE="-fsanitize=thread -fno-omit-frame-pointer -g"
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DVELN_BUILD_TESTS=ON -DVELN_BUILD_TOOLS=OFF -DVELN_BUILD_BENCHMARKS=OFF >/dev/null \
    || die "configuring the ThreadSanitizer build in $BUILD_DIR failed"
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target veln_tests_engine -- --no-print-directory \
    || die "building the engine tests with ThreadSanitizer failed"

exe="$(find "$BUILD_DIR" -type f -name veln_tests_engine -perm -u+x | head -n 1)"
[ -n "$exe" ] || die "veln_tests_engine was not built"

note "running $FILTER under ThreadSanitizer"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
xvfb-run -a "$exe" --gtest_filter="$FILTER" || die "ThreadSanitizer run failed"
