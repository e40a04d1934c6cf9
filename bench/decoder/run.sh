#!/usr/bin/env bash
# Decoding speed of jov mp3 decode (our Layer III decoder) against mpg123 (its
# default SIMD decoder and --cpu generic), madplay and ffmpeg's mp3float, all to
# a null sink, on the same long files made with sox and lame: CBR 128 stereo,
# VBR -V2 and CBR 320. Runs alternate between decoders; the CPU time (user +
# system) of each run is taken, and the median per decoder and file is printed
# with the ratio jov/peer. Then instruction counts under callgrind on a 30 s
# excerpt, which do not depend on machine load.
# Goal: faster than mpg123 generic, ffmpeg and madplay; within 1.5x of mpg123.
#   bench/decoder/run.sh [ROUNDS] [SECONDS]   (uses $JOV_BUILD_ROOT/host/tools/jov)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jov=${JOV:-${JOV_BUILD_ROOT:-$root/build}/host/tools/jov}
rounds=${1:-5}
seconds=${2:-240}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/bench/decoder/make_signal.sh" "$work" "$seconds"
lame --quiet --resample 44.1 -b 128 -m s "$work/signal.wav" "$work/cbr128.mp3"
lame --quiet --resample 44.1 -V 2 "$work/signal.wav" "$work/vbr2.mp3"
lame --quiet --resample 44.1 -b 320 "$work/signal.wav" "$work/cbr320.mp3"
sox "$work/signal.wav" "$work/short.wav" trim 0 30 2>/dev/null
lame --quiet --resample 44.1 -b 128 -m s "$work/short.wav" "$work/short128.mp3"

python3 - "$work" "$jov" "$rounds" "$seconds" <<'PY'
import os, resource, subprocess, sys, statistics
work, jov, rounds, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
decoders = [
    ('jov', lambda f: [jov, 'mp3', 'decode', f, '-o', '/dev/null', '--format', 'f32']),
    ('mpg123', lambda f: ['mpg123', '-q', '-e', 'f32', '-s', f]),
    ('mpg123 generic', lambda f: ['mpg123', '--cpu', 'generic', '-q', '-e', 'f32', '-s', f]),
    ('madplay', lambda f: ['madplay', '-q', '-o', 'raw:/dev/null', f]),
    ('ffmpeg mp3float', lambda f: ['ffmpeg', '-v', 'quiet', '-threads', '1', '-c:a', 'mp3float', '-i', f,
                                   '-f', 'f32le', '-y', '/dev/null']),
]

def cpu(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

for name in ['cbr128', 'vbr2', 'cbr320']:
    path = os.path.join(work, name + '.mp3')
    times = {d: [] for d, _ in decoders}
    for _, make in decoders:
        cpu(make(path))  # warm the page cache
    for _ in range(rounds):
        for d, make in decoders:
            times[d].append(cpu(make(path)))
    medians = {d: statistics.median(t) for d, t in times.items()}
    print('%s (%d s of audio, %d bytes), median CPU time of %d runs:' % (name, seconds, os.path.getsize(path), rounds))
    for d, _ in decoders:
        m = medians[d]
        ratio = medians['jov'] / m if m > 0 else float('nan')
        print('  %-16s %7.3f s  %6.0fx real time  jov/this %.2f' % (d, m, seconds / m if m else 0, ratio))

print('instruction counts under callgrind, 30 s CBR 128 stereo:')
short = os.path.join(work, 'short128.mp3')
counts = {}
for d, make in decoders:
    out = os.path.join(work, 'callgrind.out')
    subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + out] + make(short),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    total = 0
    with open(out) as f:
        for line in f:
            if line.startswith('summary:') or line.startswith('totals:'):
                total = int(line.split()[1])
    counts[d] = total
for d, _ in decoders:
    print('  %-16s %14d instructions  jov/this %.2f' % (d, counts[d], counts['jov'] / counts[d] if counts[d] else 0))
PY
