#!/usr/bin/env bash
# A big product: jov make-setup of about 1.5 GB in 5,000 files (bench/install/
# make_files.py, shape big5000) on every processor and on one (taskset), against makensis
# with zlib building an installer of the same files in the same run; also the peak memory
# of make-setup and of jov check. Prints the times, the ratios and the peaks.
# Goals: all processors at most 0.15 of NSIS's time, one processor at most 0.7; a peak
# below 256 MB. Run by hand (it writes about 5 GB below $TMPDIR and takes minutes).
#   bench/make_setup/big.sh   (uses $JOV_BUILD_ROOT/host/tools/jov and the
#                              generic_setup.exe beside it: build windows first)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jov=${JOV:-${JOV_BUILD_ROOT:-$root/build}/host/tools/jov}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/install/make_files.py" "$work" big5000
. "$root/bench/make_setup/product.sh"
# With an uninstaller of its own, so that jov check passes the manifest as make-setup does.
write_product "$work" "Bench Game" file0000.txt "file 2 JOV_UI.EXE = $(dirname "$jov")/JOV_UI.EXE"
total=$(find "$work/files" -type f -printf "%s\n" | awk '{t += $1} END {print t}')
echo "files: $(find "$work/files" -type f | wc -l), $((total / 1048576)) MB; $(nproc) processors"
cat "$work"/files/*/* "$work"/files/* >/dev/null 2>&1 || true  # warm the page cache

now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
# Runs a command under /usr/bin/time: its peak resident memory in KB lands in $work/peak.
peak() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null; }

t0=$(now); peak "$jov" make-setup "$work/manifest.txt" -o "$work/setup.exe"; t1=$(now)
all=$(ms "$t0" "$t1") all_peak=$(cat "$work/peak")
t0=$(now); peak taskset -c 0 "$jov" make-setup "$work/manifest.txt" -o "$work/setup1.exe"; t1=$(now)
one=$(ms "$t0" "$t1") one_peak=$(cat "$work/peak")
cmp -s "$work/setup.exe" "$work/setup1.exe" && same=yes || same=NO
t0=$(now); peak "$jov" check "$work/manifest.txt"; t1=$(now)
check=$(ms "$t0" "$t1") check_peak=$(cat "$work/peak")
t0=$(now); makensis -V1 "$work/bench.nsi" >/dev/null; t1=$(now)
nsis=$(ms "$t0" "$t1")

echo "jov make-setup: ${all} ms on all processors (peak $((all_peak / 1024)) MB), ${one} ms on one (peak $((one_peak / 1024)) MB); the same bytes: $same"
echo "jov check: ${check} ms (peak $((check_peak / 1024)) MB); makensis (zlib, solid): ${nsis} ms"
echo "setup $(stat -c %s "$work/setup.exe") bytes, NSIS $(stat -c %s "$work/nsis.exe") bytes"
awk -v a="$all" -v o="$one" -v n="$nsis" 'BEGIN {
  printf "ratio make-setup/makensis: %.3f on all processors (goal <= 0.15), %.3f on one (goal <= 0.7)\n", a / n, o / n }'
