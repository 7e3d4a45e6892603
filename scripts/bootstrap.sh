#!/usr/bin/env bash
# Installs everything the project needs on a Debian 12 machine: the Debian packages, JUCE 8.0.6
# (from Debian 13's module packages, checksum-pinned) and the Poppins typefaces (checksum-pinned).
# Idempotent: a second run checks what is there and needs no network.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/install-packages.sh"
bash "$ROOT/scripts/fetch-juce.sh"
bash "$ROOT/scripts/fetch-fonts.sh"
