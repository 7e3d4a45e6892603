#!/usr/bin/env bash
# Builds the fuzz targets (saved state blocks, user preset files and names, the application's
# settings file, audio files, the microphone's print file and restored print) with Debian's
# clang, libFuzzer and AddressSanitizer in a build folder of their own, then runs each for a
# short time. A crash, a sanitizer report or a failed check stops with a non-zero exit; the
# input that caused it is kept in the build folder's artifacts/ folder.
#   FUZZ_SECONDS    run time per target (default: 60)
#   FUZZ_BUILD_DIR  build folder (default: build/fuzz)
#   JOBS            parallel compile jobs (default: the number of cores)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/bootstrap.sh"

SECONDS_PER_TARGET="${FUZZ_SECONDS:-60}"
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build/fuzz}"
JOBS="${JOBS:-$(nproc)}"
FUZZ_SRC="$ROOT/tools/fuzz"

command -v clang >/dev/null && command -v clang++ >/dev/null \
    || die "clang is missing (scripts/install-packages.sh installs it)"

SANITIZE="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer -g"
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$SANITIZE" -DCMAKE_CXX_FLAGS="$SANITIZE" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" \
    -DVELN_BUILD_FUZZERS=ON -DVELN_BUILD_TOOLS=ON -DVELN_BUILD_TESTS=OFF -DVELN_BUILD_BENCHMARKS=OFF -DVELN_JUCE_HOSTING=OFF >/dev/null \
    || die "configuring the fuzz build in $BUILD_DIR failed"
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target veln_fuzz_state veln_fuzz_preset veln_fuzz_settings veln_fuzz_audio veln_fuzz_micprint -- --no-print-directory \
    || die "building the fuzz targets failed"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
mkdir -p "$BUILD_DIR/artifacts"

# The targets keep their sandbox home (preset files, settings) under TMPDIR; a crashing run
# cannot clean up after itself, so that lives in the build folder and is emptied here.
export TMPDIR="$BUILD_DIR/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT

for target in state preset settings audio micprint; do
    exe="$(find "$BUILD_DIR" -type f -name "veln_fuzz_$target" -perm -u+x | head -n 1)"
    [ -n "$exe" ] || die "veln_fuzz_$target was not built"

    # The working corpus grows in the build folder; the checked-in seeds stay as they are.
    corpus="$BUILD_DIR/corpus/$target"
    mkdir -p "$corpus"

    note "fuzzing $target for ${SECONDS_PER_TARGET}s"
    started=$(date +%s)
    xvfb-run -a "$exe" -max_total_time="$SECONDS_PER_TARGET" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
        -dict="$FUZZ_SRC/$target.dict" -artifact_prefix="$BUILD_DIR/artifacts/$target-" -print_final_stats=1 \
        "$corpus" "$FUZZ_SRC/corpus/$target" \
        || die "fuzzing $target found a failure (input kept in $BUILD_DIR/artifacts/)"
    note "fuzzing $target took $(( $(date +%s) - started ))s"
done

note "fuzzing found nothing"
