#!/usr/bin/env bash
# Prints the Debian copyright file (machine-readable format 1.0) of the package: the project
# under its LICENSE, the JUCE framework built into the binaries with the third-party code of it
# that they contain (the VST3 and LV2 SDKs, HarfBuzz, SheenBidi: paragraphs and licence texts as
# Debian's own JUCE package states them), FFTW, linked statically into every binary (as Debian's
# libfftw3-dev states it), and the embedded Poppins typefaces under the SIL Open Font License.
# THIRD-PARTY in the repository says the same for an install from source. Used by scripts/package.sh.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

juce_copyright="$DEPS/juce/usr/share/doc/juce-modules-source/copyright"
ofl="$DEPS/fonts/OFL.txt"
[ -f "$juce_copyright" ] || die "$juce_copyright is missing (scripts/bootstrap.sh fetches JUCE)"
[ -f "$ofl" ] || die "$ofl is missing (scripts/bootstrap.sh fetches the typefaces)"
fftw_copyright=/usr/share/doc/libfftw3-dev/copyright
[ -f "$fftw_copyright" ] || die "$fftw_copyright is missing (scripts/install-packages.sh installs libfftw3-dev)"
fftw_version=$(dpkg-query -W -f '${Version}' libfftw3-dev 2>/dev/null | sed 's/-[^-]*$//')
[ -n "$fftw_version" ] || die "the version of libfftw3-dev is unknown"

# The paragraph of a copyright file whose first line is $2 (blank-line separated), or nothing.
paragraph() { awk -v first="$2" 'BEGIN { RS = ""; ORS = "\n\n" } { split ($0, line, "\n") } line[1] == first' "$1"; }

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
    "Files: FFTW $fftw_version (linked statically into the programs and plug-ins)" \
    "$(paragraph "$fftw_copyright" "Files: *" | sed -n '/^Copyright:/,$p' | sed '/^$/d')" \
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
# The third-party code inside JUCE's modules that the binaries contain, as JUCE's paragraphs
# name it (their file patterns are paths in JUCE's source).
for files in modules/juce_audio_processors/format_types/VST3_SDK/\* \
             modules/juce_audio_processors/format_types/VST3_SDK/base/\* \
             "modules/juce_audio_processors/format_types/LV2_SDK/*/*" \
             modules/juce_audio_processors/format_types/LV2_SDK/lv2/\* \
             modules/juce_graphics/fonts/harfbuzz/\* \
             modules/juce_graphics/unicode/sheenbidi/\*; do
    text=$(paragraph "$juce_copyright" "Files: $files")
    [ -n "$text" ] || die "JUCE's copyright file has no paragraph for $files"
    printf '%s\n\n' "$(printf '%s\n' "$text" | sed "1s|^Files: |Files: JUCE's |")"
done

echo "$juce_text"
echo
# The licences those paragraphs and FFTW's name, as their copyright files state them.
for name in GPL-3 BSD-3-clause ISC MIT~old Apache-2.0; do
    text=$(paragraph "$juce_copyright" "License: $name")
    [ -n "$text" ] || die "JUCE's copyright file has no licence text for $name"
    printf '%s\n\n' "$text"
done
text=$(paragraph "$fftw_copyright" "License: GPL-2+")
[ -n "$text" ] || die "$fftw_copyright has no licence text for GPL-2+"
printf '%s\n\n' "$text"
echo "License: OFL-1.1"
as_body "$ofl"
