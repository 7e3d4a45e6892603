#!/usr/bin/env bash
# Builds everything (scripts/build.sh) and runs every test: the CTest suites under a virtual
# display (xvfb-run), then the engine's thread test under ThreadSanitizer (scripts/tsan.sh), the
# kit, processor and editor suites in a Debug build (scripts/debug-tests.sh) and the fuzzers
# (states, preset files, the settings file, audio files, the microphone's print) for a short time
# (scripts/fuzz.sh).
#   VELN_SKIP_SANITIZERS=1  run the CTest suites only
#   FUZZ_SECONDS            fuzzing time per target (default here: 20)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/build.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build/release}"
JOBS="${JOBS:-$(nproc)}"

note "running the tests"
log="$BUILD_DIR/ctest-output.log"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 --parallel "$JOBS" 2>&1 | tee "$log" \
    || status=1

summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
[ -n "$summary" ] || { total=0; failed=0; status=1; note "ctest printed no summary"; }

if [ "$status" -eq 0 ] && [ "${VELN_SKIP_SANITIZERS:-0}" != 1 ]; then
    for step in tsan debug-tests fuzz; do
        total=$((total + 1))
        JOBS="$JOBS" FUZZ_SECONDS="${FUZZ_SECONDS:-20}" bash "$ROOT/scripts/$step.sh" \
            || { failed=$((failed + 1)); status=1; }
    done
fi

echo "tests: $((total - failed)) passed, $failed failed"
exit "$status"
