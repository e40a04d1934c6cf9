#!/usr/bin/env bash
# Installs every Debian package the builds, tests and benchmarks need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev llvm zlib1g-dev liblzma-dev libgtest-dev googletest
  g++-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386 wine64 fonts-wine xvfb xauth x11-utils
  imagemagick lame mpg123 sox madplay ffmpeg nsis valgrind zip unzip python3 osslsigncode openssl time dpkg-dev
  python3-jsonschema python3-yaml
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif [ "${need_update:-0}" = 1 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
