#!/usr/bin/env bash
# The package as a user of it meets it:
#  - `cmake --install` puts jov, the two prebuilt programs and the package config into a
#    prefix; an outside project builds its setup with find_package(JovSetup) and
#    jov_make_setup, makes it again when a payload file changes (a name with a blank
#    too) and not when nothing did; the installed tree still works once moved;
#  - CPack's Debian package holds the same files below /usr, asks for neither mingw nor
#    Wine, and its jov, unpacked anywhere, makes setups.
#   installed_package.sh HOST_BUILD OUTSIDE_PROJECT
set -euo pipefail
host=$(cd "$1" && pwd) outside=$(cd "$2" && pwd)
if [ ! -f "$host/tools/generic_setup.exe" ] || [ ! -f "$host/tools/JOV_UI.EXE" ]; then
  echo "SKIP: the Windows build has not put its programs beside $host/tools/jov"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$host" --prefix "$work/prefix" >/dev/null
for f in bin/jov share/jovsetup/generic_setup.exe share/jovsetup/JOV_UI.EXE \
         lib/cmake/JovSetup/JovSetupConfig.cmake lib/cmake/JovSetup/JovSetupConfigVersion.cmake; do
  [ -f "$work/prefix/$f" ] || fail "cmake --install left out $f"
done
cmp -s "$host/tools/generic_setup.exe" "$work/prefix/share/jovsetup/generic_setup.exe" || fail "another generic_setup.exe"

# The outside project, in a copy whose files the test may change. Neither the build
# tree's jov nor anything of this tree is on its way.
cp -r "$outside" "$work/src"
export PATH=/usr/bin:/bin
cmake -S "$work/src" -B "$work/out" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "the outside project does not configure"; }
build() { cmake --build "$work/out" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the build failed"; }; }
made() { grep -q "Making the setup" "$work/build.log"; }
build
made || fail "no setup was made"
setup=$work/out/outside-setup.exe
"$work/prefix/bin/jov" verify "$setup" >/dev/null || fail "the setup does not verify"
"$work/prefix/bin/jov" list --raw "$setup" | grep -q 'JOV_UI.EXE' || fail "no uninstaller in the setup"
build
! made || fail "made again though nothing changed"
for changed in "data/my notes.txt" product.manifest; do
  sleep 1  # a newer time stamp than the setup's
  printf '# changed\n' >>"$work/src/$changed"
  build
  made || fail "not made again after $changed changed"
done
"$work/prefix/bin/jov" extract "$setup" "$work/unpacked" --stage 10 --quiet
grep -q '# changed' "$work/unpacked/Data/My Notes.txt" || fail "the setup holds the old payload file"

# Moved elsewhere, jov still finds its programs from its own place.
mv "$work/prefix" "$work/moved"
"$work/moved/bin/jov" make-setup "$work/src/product.manifest" -o "$work/moved.exe" >/dev/null || fail "a moved tree does not work"

# The Debian package.
(cd "$work" && cpack -G DEB --config "$host/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/deb/*.deb)
dpkg-deb -c "$deb" >"$work/contents"
for f in ./usr/bin/jov ./usr/share/jovsetup/generic_setup.exe ./usr/share/jovsetup/JOV_UI.EXE \
         ./usr/lib/cmake/JovSetup/JovSetupConfig.cmake; do
  grep -q " $f\$" "$work/contents" || fail "the package has no $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in *libc6*) ;; *) fail "the package names no C library: $depends" ;; esac
case $depends in *mingw* | *wine*) fail "the package asks for mingw or Wine: $depends" ;; esac
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/jov" make-setup "$work/src/product.manifest" -o "$work/deb.exe" >/dev/null || fail "the package's jov fails"
"$work/root/usr/bin/jov" verify "$work/deb.exe" >/dev/null || fail "the package's setup does not verify"
echo "package: $(basename "$deb"), Depends: $depends"
