#!/usr/bin/env bash
# Every test: installs what is missing, builds host, sanitize and windows, then runs
# the host unit tests, the sanitizer tests with the bounded fuzz runs, and the Windows
# tests under Wine on a virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" host sanitize windows
out=${JOV_BUILD_ROOT:-$root/build}

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap jov_wine_stop EXIT
jov_wine_start "$out/windows"

status=0
ctest --test-dir "$out/host" -j "$(nproc)" --output-on-failure || status=1
ctest --test-dir "$out/sanitize" -j "$(nproc)" --output-on-failure || status=1
ctest --test-dir "$out/windows" -j 4 --output-on-failure --timeout 600 || status=1
exit $status
