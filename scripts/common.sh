# Shared helpers for the project's scripts. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/.deps"
# Downloads are kept outside the work tree too, so a fresh clone on the same machine sets up
# again without the network.
if [ -n "${VELN_DOWNLOAD_CACHE:-}" ]; then
    DOWNLOADS="$VELN_DOWNLOAD_CACHE"
elif [ -n "${XDG_CACHE_HOME:-}" ] || [ -n "${HOME:-}" ]; then
    DOWNLOADS="${XDG_CACHE_HOME:-$HOME/.cache}/voq-veln/downloads"
else
    DOWNLOADS="$DEPS/downloads"
fi

die() { printf 'error: %s\n' "$*" >&2; exit 1; }
note() { printf '==> %s\n' "$*" >&2; }

sha256_of() { sha256sum "$1" | cut -d' ' -f1; }

# CI builds (CI=true) treat a warning in the project's own code as an error, so the build stays
# warning-free; elsewhere warnings are only shown. Passed at every configure, so a folder once
# configured for CI does not keep it.
werror_arg() {
    if [ "${CI:-}" = true ]; then echo "-DVELN_WERROR=ON"; else echo "-DVELN_WERROR=OFF"; fi
}

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
