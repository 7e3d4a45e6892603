#!/usr/bin/env bash
# Builds everything (scripts/build.sh) and runs every test. Tests that open windows or menus get
# a virtual display from xvfb-run, so no real display is needed.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/build.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build/release}"
JOBS="${JOBS:-$(nproc)}"

note "running the tests"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 --parallel "$JOBS"
