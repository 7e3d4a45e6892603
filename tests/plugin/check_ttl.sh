#!/usr/bin/env bash
# check_ttl.sh <LV2 bundle> (the main bundle and the microphone's)
# The bundle's Turtle validates against the LV2 schemas with no error, and names no empty e-mail
# address. The schemas are the files of Debian's lv2-dev, not everything in /usr/lib/lv2, where
# other plug-ins (with faults of their own) may be installed.
set -euo pipefail
bundle="$1"
command -v sord_validate >/dev/null || { echo "FAIL: sord_validate is missing (Debian package sordi)"; exit 1; }
mapfile -t schema_files < <(dpkg-query -L lv2-dev 2>/dev/null | grep '^/usr/lib/lv2/.*\.ttl$' | grep -v -e '/eg-' -e '/manifest\.ttl$' | sort)
[ "${#schema_files[@]}" -gt 20 ] || { echo "FAIL: only ${#schema_files[@]} LV2 schema files from lv2-dev (is it installed?)"; exit 1; }
out=$(sord_validate "${schema_files[@]}" "$bundle"/*.ttl 2>&1 || true)
summary=$(printf '%s\n' "$out" | tail -n 1)
echo "$summary"
failures=0
case "$summary" in
    "Found 0 errors among"*) ;;
    *) printf '%s\n' "$out" | grep -A3 '^error' | head -40; echo "FAIL: the TTL does not validate"; failures=1 ;;
esac
if grep -q 'foaf:mbox <>' "$bundle"/*.ttl; then
    echo "FAIL: an empty foaf:mbox"; failures=1
fi
[ "$failures" -eq 0 ] && echo "PASS"
exit "$failures"
