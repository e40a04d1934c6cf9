#!/usr/bin/env bash
# The memory that taking a large install back costs, against the memory of the install
# itself, under Wine, for the 10,000-file shape of bench/install (10,000 files of 1 KB in
# 200 folders): the peak working set of
#   - the successful unattended install (the yardstick);
#   - an unattended install that fails in its last step (a read-only class key) and
#     rolls all 10,000 files back from its own journal;
#   - the next unattended install after one killed in its copy (9,000 files in), which
#     first undoes the killed run's journal from its file;
# and the peak resident size of the quiet uninstaller reading the install's log.
#   bench/install/undo_memory.sh [SETUP]   (uses $JOV_BUILD_ROOT/windows, default build/;
#                                          SETUP: another build's bench_install_small10000.exe)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builds=${JOV_BUILD_ROOT:-$root/build}
build=$builds/windows
[ $# -gt 0 ] || cmake --build "$build" -j "$(nproc)" --target bench_install_small10000 read_only_key >/dev/null
setup_exe=${1:-$build/bench/install/bench_install_small10000.exe}
read_only_key="$build/tests/install_e2e/read_only_key.exe"

# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
jov_bench_work
jov_bench_prefix "$build"
drive_c="$WINEPREFIX/drive_c"
product="$drive_c/Program Files/Jov AudioVision"
journal="$drive_c/windows/JovSetup Jov AudioVision 2.jsj"
log='C:\Program Files\Jov AudioVision\JovAV.jsi'
mb() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1048576}'; }
peak() { awk '$1 == "peak_working_set" {print $2}' "$drive_c/jov_bench.txt"; }
silent() {  # EXPECTED_EXIT: an unattended install, its peak working set printed
  rm -f "$drive_c/jov_bench.txt"
  local code=0
  wine "$setup_exe" /S >/dev/null 2>&1 </dev/null || code=$?
  [ "$code" = "$1" ] || { echo "the install exited $code, not $1" >&2; exit 1; }
  peak
}
uninstall() {  # the uninstaller's peak resident size in bytes, sampled from outside
  wine "$drive_c/windows/JOV_UI.EXE" /quiet "$log" >/dev/null 2>&1 </dev/null &
  local job=$! high=0 kb p
  while kill -0 "$job" 2>/dev/null; do
    for p in $(pgrep -f 'JOV_UI\.EXE'); do
      grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$p/environ" 2>/dev/null || continue
      kb=$(awk '$1 == "VmHWM:" {print $2}' "/proc/$p/status" 2>/dev/null)
      [ "${kb:-0}" -gt "$high" ] && high=$kb
    done
    sleep 0.02
  done
  wait "$job" || { echo "the uninstaller failed" >&2; exit 1; }
  [ ! -e "$product" ] || { echo "the uninstaller left $product" >&2; exit 1; }
  echo $((high * 1024))
}

installed=$(silent 0)
uninstalled=$(uninstall)

# A failure in the file types, after every file: the whole run is rolled back.
wine reg add 'HKCR\Jov_JTM' /f >/dev/null 2>&1 </dev/null
wine "$read_only_key" Jov_JTM </dev/null >/dev/null 2>&1
failed=$(silent 1)
[ ! -e "$product" ] || { echo "the failed install left $product" >&2; exit 1; }
wineserver -k; wineserver -p >/dev/null 2>&1 </dev/null || true   # forgets the access list
wine reg delete 'HKCR\Jov_JTM' /f >/dev/null 2>&1 </dev/null

# Killed once the journal names 9,000 files, then installed again.
wine "$setup_exe" /S >/dev/null 2>&1 </dev/null &
job=$!
for _ in $(seq 1200); do [ -e "$journal" ] && [ "$(wc -l <"$journal")" -ge 9000 ] && break; sleep 0.05; done
wineserver -k
wait "$job" || true
[ -e "$journal" ] || { echo "the killed run left no journal" >&2; exit 1; }
records=$(grep -ca . "$journal")
wineserver -p >/dev/null 2>&1 </dev/null || true
again=$(silent 0)
[ ! -e "$journal" ] || { echo "the journal stayed" >&2; exit 1; }

echo "peak working set MB, 10,000 files: install $(mb "$installed"), failed install rolled back $(mb "$failed")" \
     "($(awk -v a="$failed" -v b="$installed" 'BEGIN {printf "%.2f", a / b}')x)," \
     "install after a killed one ($records journal lines) $(mb "$again")" \
     "($(awk -v a="$again" -v b="$installed" 'BEGIN {printf "%.2f", a / b}')x)"
echo "uninstaller peak resident MB: $(mb "$uninstalled")"
