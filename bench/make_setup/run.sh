#!/usr/bin/env bash
# What a release engineer waits for: jov make-setup of a 30 MB product (40 files of
# three kinds, as the install benchmark makes them) against jov pack of the same
# manifest, so the difference is what putting the payload into the setup program
# costs, and against makensis building an installer of the same files in the same run.
# Prints the median times and the ratios. Goal: make-setup at most 1 s beyond packing.
#   bench/make_setup/run.sh [ROUNDS]   (uses $JOV_BUILD_ROOT/host/tools/jov and the
#                                       generic_setup.exe beside it: build windows first)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jov=${JOV:-${JOV_BUILD_ROOT:-$root/build}/host/tools/jov}
rounds=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The install benchmark's product: 40 files of text, random data and DLL-like code.
python3 "$root/bench/install/make_files.py" "$work" files40
. "$root/bench/make_setup/product.sh"
write_product "$work" "Bench Product" file000.txt
total=$(find "$work/files" -type f -printf "%s\n" | awk '{t += $1} END {print t}')
echo "files: 40, $((total / 1048576)) MB"

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
packs=() makes=() nsis=()
"$jov" make-setup "$work/manifest.txt" -o "$work/setup.exe" >/dev/null  # warm the page cache
for ((r = 0; r < rounds; r++)); do
  # The manifest brings no JOV_UI.EXE (make-setup adds one): pack it unchecked.
  t0=$(now); "$jov" pack "$work/manifest.txt" --no-check -o "$work/payload.bin" >/dev/null
  t1=$(now); "$jov" make-setup "$work/manifest.txt" -o "$work/setup.exe" >/dev/null
  t2=$(now); makensis -V1 "$work/bench.nsi" >/dev/null
  t3=$(now)
  packs+=($(((t1 - t0) / 1000000))) makes+=($(((t2 - t1) / 1000000))) nsis+=($(((t3 - t2) / 1000000)))
done
p=$(median "${packs[@]}") m=$(median "${makes[@]}") n=$(median "${nsis[@]}")
echo "jov pack: ${p} ms, jov make-setup: ${m} ms, makensis (zlib, solid): ${n} ms; medians of $rounds rounds"
echo "setup $(stat -c %s "$work/setup.exe") bytes (payload $(stat -c %s "$work/payload.bin")), NSIS $(stat -c %s "$work/nsis.exe") bytes"
awk -v p="$p" -v m="$m" -v n="$n" 'BEGIN {
  printf "make-setup beyond packing: %d ms (goal < 1000 ms); ratio make-setup/pack: %.3f; make-setup/makensis: %.3f\n",
         m - p, m / p, m / n }'
