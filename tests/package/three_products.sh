#!/usr/bin/env bash
# Three kinds of product through the installed package (cmake --install of the host build
# into a prefix of the test's own, tests/package/products built against it): a console
# tool without a web site and with no box to start it at the end, a desktop app with a
# UTF-8 manifest, a tree line and a file type, and a payload of 3,000 files. Each is installed
# silently under Wine and removed through its QuietUninstallString, leaving the prefix's
# files and registry as they were.
#   three_products.sh SETUP_DRIVER UNINSTALL_DRIVER HOST_BUILD PRODUCTS_PROJECT STAND_IN.exe
. "$(dirname "$0")/../install_e2e/install_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
host=$(cd "$3" && pwd) project=$4 stand_in=$5
uninstall_driver=$2
if [ ! -f "$host/tools/generic_setup.exe" ]; then
  echo "SKIP: the Windows build has not put its programs beside $host/tools/jov"; exit 77
fi
install_start "$1" NONE "$host/tools/jov"
work=$e2e_dir/work  # removed with the prefix at the end

cmake --install "$host" --prefix "$work/prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
cp -r "$project" "$work/src"
cp "$stand_in" "$work/src/tool/ogrep.exe"
cp "$stand_in" "$work/src/app/Notes.exe"
# The big one: 3,000 small files in 30 folders, listed line by line.
many=$work/src/many
mkdir -p "$many"
{
  printf 'property 0 ?Company = Outside Works\nproperty 0 ?Desc = Outside Atlas 1.0\n'
  printf 'property 0 ?Major = 1\nproperty 0 ?Minor = 0\nproperty 0 ?Build = 1\nproperty 0 ?Date = 04 Apr 2012 12:00:00\n'
  printf 'property 0 ?WebSite = www.outside-works.example\nproperty 0 ?MainEXE = Atlas.exe\n'
  printf 'property 2 ?CopyFirst = 10\nproperty 2 ?CopyLast = 10\n'
  printf 'property 10 ?Mode = f\nfile 10 Atlas.exe = Atlas.exe\n'
  for ((f = 0; f < 3000; f++)); do
    printf 'file 10 Maps\\Region%02d\\tile%04d.txt = maps/%02d/tile%04d.txt\n' $((f % 30)) $f $((f % 30)) $f
  done
} >"$many/many.manifest"
cp "$stand_in" "$many/Atlas.exe"
for ((d = 0; d < 30; d++)); do mkdir -p "$many/maps/$(printf %02d $d)"; done
for ((f = 0; f < 3000; f++)); do
  printf 'tile %d of the atlas\r\n' $f >"$many/maps/$(printf %02d $((f % 30)))/$(printf tile%04d.txt $f)"
done
cmake -S "$work/src" -B "$work/out" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/out" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; echo "the products do not build"; exit 1; }

# setup.exe, the product's name (its Uninstall key), its folder, files to look for and
# files that must not be there.
while IFS='|' read -r setup desc folder files absent; do
  echo "== $desc"
  setup_exe="$work/out/$setup"
  U="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$desc"
  snapshot before
  install_silent
  expect_lines <<<'exit 0'
  for f in $files; do check "[ -f \"$c/Program Files/$folder/$f\" ]"; done
  for f in $absent; do check "[ ! -e \"$c/Program Files/$folder/$f\" ]"; done
  quiet=$(reg_value "$U" QuietUninstallString | sed 's/^REG_SZ    //')
  check "[ -n \"\$quiet\" ]"
  run_uninstall "$quiet"
  expect_lines <<<'exit 0'
  snapshot after
  compare_files before after </dev/null
  compare_registry before after
  [ "$e2e_failed" = 0 ] || exit 1
done <<PRODUCTS
tool-setup.exe|Outside Grep 2.0|Outside Grep 2.0|ogrep.exe README.txt|
app-setup.exe|Outside Notes 3.1|Outside Notes 3.1|Notes.exe Übersicht.txt Help/Keys.txt Help/Topics/First.txt|Help/old.bak
many-setup.exe|Outside Atlas 1.0|Outside Atlas 1.0|Atlas.exe Maps/Region29/tile2999.txt Maps/Region00/tile0000.txt|
PRODUCTS
