#!/usr/bin/env bash
# Prints the Debian copyright file (machine-readable format 1.0) of the package: the project
# under its LICENSE, the JUCE framework built into the binaries (its licence text as Debian's
# own JUCE package states it), and the embedded Poppins typefaces under the SIL Open Font
# License. Used by scripts/package.sh.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

juce_copyright="$DEPS/juce/usr/share/doc/juce-modules-source/copyright"
ofl="$DEPS/fonts/OFL.txt"
[ -f "$juce_copyright" ] || die "$juce_copyright is missing (scripts/bootstrap.sh fetches JUCE)"
[ -f "$ofl" ] || die "$ofl is missing (scripts/bootstrap.sh fetches the typefaces)"

# A licence text as the body of a copyright paragraph: indented, blank lines as " .".
as_body() { sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /' "$1"; }

# The licence's short name as Debian spells it, from the licence text itself.
short_name() {
    if grep -q 'GNU AFFERO GENERAL PUBLIC LICENSE' "$1"; then echo AGPL-3
    elif grep -q 'GNU GENERAL PUBLIC LICENSE' "$1" && grep -q 'Version 3' "$1"; then echo GPL-3
    elif grep -q 'GNU GENERAL PUBLIC LICENSE' "$1" && grep -q 'Version 2' "$1"; then echo GPL-2
    elif grep -qi '^ *MIT License' "$1"; then echo Expat
    elif grep -q 'Apache License' "$1"; then echo Apache-2.0
    else echo VOQ-VELN
    fi
}

# JUCE's AGPL-3 text: the stand-alone licence paragraph of Debian's JUCE copyright file.
# (The same heading also ends a Files paragraph; the stand-alone one is followed by the text.)
juce_text=$(awk 'found { if (/^ /) { print; next } else exit }
                 heading && /^ / { print "License: AGPL-3"; print; found = 1; next }
                 { heading = ($0 == "License: AGPL-3") }' "$juce_copyright")
[ -n "$juce_text" ] || die "no AGPL-3 licence text in $juce_copyright"

project_license=AGPL-3
[ -f "$ROOT/LICENSE" ] && project_license=$(short_name "$ROOT/LICENSE")

printf '%s\n' \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "Upstream-Name: VOQ-VELN" \
        "" \
    "Files: *" \
    "Copyright: 2025-2026, VOQ-VELN developers" \
    "License: $project_license" \
    "" \
    "Files: JUCE framework (built into the programs and plug-ins)" \
    "Copyright: 2015-2025, Raw Material Software Ltd" \
    "License: AGPL-3" \
    "" \
    "Files: Poppins typefaces (embedded in the programs and plug-ins)" \
    "Copyright: 2020, The Poppins Project Authors (https://github.com/itfoundry/Poppins)" \
    "License: OFL-1.1" \
    ""

if [ "$project_license" != AGPL-3 ]; then
    echo "License: $project_license"
    as_body "$ROOT/LICENSE"
    echo
fi
echo "$juce_text"
echo
echo "License: OFL-1.1"
as_body "$ofl"
