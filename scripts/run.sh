#!/usr/bin/env bash
# Builds everything (scripts/build.sh) and starts the VOQ-VELN application.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/build.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build/release}"
app="$BUILD_DIR/app/VOQVELN_artefacts/Release/Standalone/VOQ-VELN"
[ -x "$app" ] || die "the application was not built ($app missing)"
note "starting $app"
exec "$app" "$@"
