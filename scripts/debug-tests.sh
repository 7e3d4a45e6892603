#!/usr/bin/env bash
# Builds the kit, processor, preset-file and editor test suites in a Debug build (JUCE's assertions and leak
# detectors on) in a build folder of its own and runs them under a virtual display. A JUCE
# assertion or a leaked object fails the test that printed it (see tests/CMakeLists.txt).
#   DEBUG_BUILD_DIR  build folder (default: build/debug)
#   JOBS             parallel compile jobs (default: the number of cores)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/bootstrap.sh"

BUILD_DIR="${DEBUG_BUILD_DIR:-$ROOT/build/debug}"
JOBS="${JOBS:-$(nproc)}"
SUITES=(voq processor presets editor)

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug "$(werror_arg)" \
    -DVELN_BUILD_TESTS=ON -DVELN_BUILD_BENCHMARKS=OFF -DVELN_JUCE_HOSTING=OFF >/dev/null \
    || die "configuring the Debug build in $BUILD_DIR failed"
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "${SUITES[@]/#/veln_tests_}" -- --no-print-directory \
    || die "building the Debug test suites failed"

note "running the ${SUITES[*]} suites in the Debug build"
labels=$(IFS='|'; echo "^(${SUITES[*]})\$")
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$BUILD_DIR" -L "$labels" --output-on-failure --timeout 600 --parallel "$JOBS" \
    || die "the Debug test run failed"
