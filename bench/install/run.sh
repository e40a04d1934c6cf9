#!/usr/bin/env bash
# Our setup against an NSIS installer of the same ~30 MB in 40 files, under Wine.
# Ours: timed by the driver's output from pressing "Begin Installing Files --->" to the
# success text (integrity check, copy, shortcuts, registry, log). NSIS (zlib, /S): the
# whole run minus the median of a run that quits in .onInit, its start-up cost. Both
# unattended: the whole run of our setup.exe /S against the whole run of NSIS's /S.
# Rounds alternate, each into an empty folder, on one warm wineserver; prints the
# ratio of the medians. Goal: at most 1.0.
#   bench/install/run.sh [ROUNDS]     (uses $JOV_BUILD_ROOT/windows, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${JOV_BUILD_ROOT:-$root/build}/windows
rounds=${1:-7}
cmake --build "$build" --target bench_install_setup setup_driver >/dev/null
bin="$build/bench/install"
setup_exe="$bin/bench_install_setup.exe"
driver="$build/tests/driver/setup_driver.exe"

work=$(mktemp -d)
# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
cleanup() { jov_wine_stop; rm -rf "$work"; }
trap cleanup EXIT
jov_make_template "$build/wine/template"
jov_start_xvfb
export WINEPREFIX="$work/prefix"
cp -a "$build/wine/template" "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

for kind in full start; do
  {
    echo "Name \"Bench\""
    echo "OutFile \"$work/nsis_$kind.exe\""
    echo "SetCompressor zlib"
    echo "InstallDir \"C:\\BenchNsis\""
    echo "RequestExecutionLevel admin"
    [ $kind = start ] && printf 'Function .onInit\n  Quit\nFunctionEnd\n'
    echo "Section"
    cat "$bin/nsis_files.nsh"
    echo "SectionEnd"
  } >"$work/$kind.nsi"
  makensis -V1 "$work/$kind.nsi" >/dev/null
done

drive_c="$WINEPREFIX/drive_c"
now() { echo $((${EPOCHREALTIME/./} )); }   # microseconds
# Prints two times: from pressing "Begin Installing Files --->" to the success text, and
# from the progress page standing still (the worker has started) to the success text.
# Lines are stamped as they arrive (no pipe in between that could hold them back).
ours_once() {
  rm -rf "$drive_c/Program Files/Jov AudioVision"
  local begin="" shown="" end=""
  while IFS= read -r line; do
    t=$(now)
    case $line in
      *"[2001] Begin Installing Files --->"*) begin=$t ;;
      'page progress'*) [ -n "$shown" ] || shown=$t ;;
      'enabled 2001'*) end=$t ;;
    esac
  done < <(wine "$driver" "$setup_exe" page=welcome press=2001 page=licence press=2001 \
             page=locations press=2001 page=progress done=2001 page=progress press=2001 \
             page=finish press=2018 press=1 exit 2>&1)
  [ -n "$begin" ] && [ -n "$end" ] || { echo "the driver did not finish the install" >&2; exit 1; }
  echo "$((end - begin)) $((end - shown))"
}
silent_once() {
  rm -rf "$drive_c/Program Files/Jov AudioVision"
  local t0 t1; t0=$(now)
  wine "$setup_exe" /S >/dev/null 2>&1 </dev/null || { echo "the silent install failed" >&2; exit 1; }
  t1=$(now)
  echo $((t1 - t0))
}
nsis_once() {
  rm -rf "$drive_c/BenchNsis"
  local t0 t1; t0=$(now)
  wine "$work/nsis_$1.exe" /S >/dev/null 2>&1 </dev/null || true  # Quit in .onInit exits with 2
  t1=$(now)
  echo $((t1 - t0))
}

ours_once >/dev/null; silent_once >/dev/null; nsis_once full >/dev/null; nsis_once start >/dev/null  # warm up
ours=() engine=() silent=() full=() start=()
for ((r = 0; r < rounds; r++)); do
  read -r o e < <(ours_once)
  ours+=("$o") engine+=("$e") silent+=("$(silent_once)") full+=("$(nsis_once full)")
  nsis_files=$(find "$drive_c/BenchNsis" -type f | wc -l)
  start+=("$(nsis_once start)")
done
echo "installed: ours $(find "$drive_c/Program Files/Jov AudioVision" -type f | wc -l) files" \
     "(40 and the log), NSIS $nsis_files files"
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
o=$(median "${ours[@]}") e=$(median "${engine[@]}") f=$(median "${full[@]}") s=$(median "${start[@]}")
q=$(median "${silent[@]}")
echo "ours: median $((o / 1000)) ms from Begin Installing, $((e / 1000)) ms from the progress page" \
     "standing still; NSIS: whole $((f / 1000)) ms, start-up $((s / 1000)) ms; $rounds rounds"
awk -v o="$o" -v e="$e" -v f="$f" -v s="$s" 'BEGIN { n = f - s; if (n < 1) n = 1;
  printf "ratio ours/NSIS (NSIS without start-up): %.2f from Begin Installing (goal <= 1.0),", o / n
  printf " %.2f from the progress page\n", e / n }'
echo "unattended: ours /S $((q / 1000)) ms, NSIS /S $((f / 1000)) ms (whole runs)"
awk -v q="$q" -v f="$f" 'BEGIN { printf "ratio ours/NSIS, both /S: %.2f (goal <= 1.0)\n", q / (f < 1 ? 1 : f) }'
