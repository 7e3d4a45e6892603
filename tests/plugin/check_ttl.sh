#!/usr/bin/env bash
# check_ttl.sh <LV2 bundle> <LV2 schema folder>
# The bundle's Turtle validates against the LV2 schemas (lv2-dev) with no error, and names no
# empty e-mail address.
set -euo pipefail
bundle="$1"; schemas="$2"
command -v sord_validate >/dev/null || { echo "FAIL: sord_validate is missing (Debian package sordi)"; exit 1; }
mapfile -t schema_files < <(find "$schemas" -name '*.ttl' ! -path '*/eg-*' ! -name manifest.ttl | sort)
[ "${#schema_files[@]}" -gt 20 ] || { echo "FAIL: only ${#schema_files[@]} schema files in $schemas"; exit 1; }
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
