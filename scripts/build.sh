#!/usr/bin/env bash
# Configures and builds the three builds below build/: host, sanitize, windows.
# Usage: scripts/build.sh [host|sanitize|windows ...]   (default: all three)
# JOV_BUILD_ROOT moves the build folders elsewhere (default: build/ in the tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
out=${JOV_BUILD_ROOT:-$root/build}
builds=("$@"); [ ${#builds[@]} -gt 0 ] || builds=(host sanitize windows)
for b in "${builds[@]}"; do
  case "$b" in
    host)     args=(-DCMAKE_BUILD_TYPE=Release) ;;
    sanitize) args=(-DCMAKE_BUILD_TYPE=Debug -DJOV_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    # The Windows build packs its payloads with the host build's jov: make it first.
    windows)  [ -x "$out/host/tools/jov" ] || "$root/scripts/build.sh" host
              args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
                    -DJOV_HOST_TOOL="$out/host/tools/jov") ;;
    *) echo "unknown build: $b" >&2; exit 2 ;;
  esac
  cmake -S "$root" -B "$out/$b" -G "Unix Makefiles" "${args[@]}" >/dev/null
  cmake --build "$out/$b" -j "$jobs"
done
