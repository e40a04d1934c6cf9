#!/usr/bin/env bash
# Installs every Debian package the builds, tests and benchmarks need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev llvm zlib1g-dev liblzma-dev libdeflate-dev libgtest-dev googletest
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

# The Windows programs only inflate: the build makes zlib's inflating half from Debian's
# zlib source package, optimised for size where speed does not count (cmake/WindowsZlib.cmake),
# instead of linking the whole prebuilt mingw library. The source is fetched once, through a
# source index of the suites this machine installs from, kept apart from the system's lists.
# The version is pinned: the same as the mingw zlib's (libz-mingw-w64-dev).
zlib_version=1:1.2.13.dfsg-1
zlib_source=${JOV_ZLIB_SOURCE_DIR:-/usr/local/src/jovsetup/zlib-1.2.13}
if [ ! -f "$zlib_source/inflate.c" ]; then
  apt_dir=$(mktemp -d)
  trap 'rm -rf "$apt_dir"' EXIT
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/get"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/parts/lines.list"
  done
  apt_private=(-o Dir::Etc::SourceList="$apt_dir/parts/lines.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
               -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
  touch "$apt_dir/parts/lines.list"
  apt-get "${apt_private[@]}" update -qq
  # A point release replaces the version in the suite: then the one it has.
  (cd "$apt_dir/get" && { apt-get "${apt_private[@]}" source -qq "zlib=$zlib_version" >/dev/null 2>&1 ||
                          apt-get "${apt_private[@]}" source -qq zlib >/dev/null; })
  unpacked=$(find "$apt_dir/get" -mindepth 2 -maxdepth 2 -name inflate.c -printf '%h\n' | head -1)
  [ -n "$unpacked" ] || { echo "install-deps: Debian's zlib source did not unpack" >&2; exit 1; }
  "${sudo_cmd[@]}" mkdir -p "$(dirname "$zlib_source")"
  "${sudo_cmd[@]}" rm -rf "$zlib_source.new"
  "${sudo_cmd[@]}" cp -r "$unpacked" "$zlib_source.new"
  "${sudo_cmd[@]}" mv "$zlib_source.new" "$zlib_source"
  rm -rf "$apt_dir"
fi
