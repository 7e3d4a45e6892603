#!/usr/bin/env bash
# Sets the machine up (scripts/bootstrap.sh), then configures and builds the application, the
# renderer, the tools, the tests and the benchmarks into build/release.
#   BUILD_DIR   build folder (default: build/release)
#   JOBS        parallel compile jobs (default: the number of cores)
#   CMAKE_ARGS  extra configure arguments, e.g. "-DVELN_JUCE_DIR=$HOME/JUCE"
#   CI          with CI=true, warnings in the project's own code are errors (VELN_WERROR)
#   PREFIX      when set, also installs there after building (cmake --install), e.g. ~/.local
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/bootstrap.sh"

BUILD_DIR="${BUILD_DIR:-$ROOT/build/release}"
JOBS="${JOBS:-$(nproc)}"
# shellcheck disable=SC2086
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "$(werror_arg)" ${CMAKE_ARGS:-} >/dev/null \
    || die "configuring the build in $BUILD_DIR failed"
cmake --build "$BUILD_DIR" --parallel "$JOBS" -- --no-print-directory \
    || die "the build failed"

if [ -n "${PREFIX:-}" ]; then
    cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null || die "installing into $PREFIX failed"
    note "installed into $PREFIX (application: $PREFIX/bin/voq-veln)"
fi
