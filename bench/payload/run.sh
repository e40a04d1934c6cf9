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

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(20071227)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9)))
         for _ in range(3000)]
os.makedirs(os.path.join(work, 'files'))
with open(os.path.join(work, 'manifest.txt'), 'w') as manifest:
    for i in range(40):
        name = 'file%02d.%s' % (i, 'txt' if i % 5 < 3 else 'bin')
        if i % 5 < 3:   # compressible: words with numbers, about 3:1
            size = rng.randint(300_000, 1_300_000)
            parts, length = [], 0
            while length < size:
                w = rng.choice(words) + (' %d' % rng.randint(0, 999) if rng.random() < 0.1 else '') + ' '
                parts.append(w); length += len(w)
            data = ''.join(parts)[:size].encode()
        else:           # incompressible: random bytes
            data = rng.randbytes(rng.randint(400_000, 1_200_000))
        with open(os.path.join(work, 'files', name), 'wb') as f:
            f.write(data)
        manifest.write('file 10 %s = files/%s\n' % (name, name))
PY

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
