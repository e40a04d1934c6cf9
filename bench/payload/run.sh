#!/usr/bin/env bash
# jov verify (validateArchive: archive CRC, then inflate and CRC of every entry)
# against unzip -t of a zip of the same files at the same deflate level (-9).
# Makes ~30 MB in 40 files, some compressible (text-like), some not (like the
# albums' MP3 frames); times both tools alternately and prints the ratio of
# their median times. jov verify shares the check out among up to 8 threads; goal: at
# most 0.2 on four cores.
#   bench/payload/run.sh [ROUNDS]     (uses $JOV_BUILD_ROOT/host/tools/jov)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jov=${JOV:-${JOV_BUILD_ROOT:-$root/build}/host/tools/jov}
rounds=${1:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/payload/make_files.py" "$work"

"$jov" pack "$work/manifest.txt" --no-check -o "$work/payload.bin" >/dev/null
(cd "$work/files" && zip -q -9 "$work/files.zip" ./*)
total=$(du -cb "$work"/files/* | tail -1 | cut -f1)
echo "files: 40, $((total / 1048576)) MB; archive $(stat -c %s "$work/payload.bin") bytes, zip $(stat -c %s "$work/files.zip") bytes"

now() { date +%s%N; }
# jov on every processor, on four (the goal's machine) and on one; unzip, which has one
# thread, runs on the same processors each time, so that a busy machine weighs on both.
cores=(all 4 1)
pinned() { case $1 in all) "${@:2}" ;; 4) taskset -c 0-3 "${@:2}" ;; 1) taskset -c 0 "${@:2}" ;; esac; }
declare -A jov_times unzip_times
"$jov" verify "$work/payload.bin" >/dev/null   # warm the page cache
unzip -tqq "$work/files.zip" >/dev/null
for ((r = 0; r < rounds; r++)); do
  for c in "${cores[@]}"; do
    t0=$(now); pinned "$c" "$jov" verify "$work/payload.bin" >/dev/null; t1=$(now)
    pinned "$c" unzip -tqq "$work/files.zip" >/dev/null; t2=$(now)
    jov_times[$c]+=" $(((t1 - t0) / 1000))" unzip_times[$c]+=" $(((t2 - t1) / 1000))"
  done
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
for c in "${cores[@]}"; do
  # shellcheck disable=SC2086
  j=$(median ${jov_times[$c]}) u=$(median ${unzip_times[$c]})
  awk -v j="$j" -v u="$u" -v c="$c" -v p="$(nproc)" 'BEGIN {
    printf "on %s processors: jov verify %d us, unzip -t %d us, ratio %.3f%s\n", c == "all" ? p : c, j, u, j / u,
           c == "4" ? " (goal <= 0.2)" : c == "1" ? " (one thread)" : "" }'
done
