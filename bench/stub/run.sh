#!/usr/bin/env bash
# The setup program's hot paths as it is built for Windows (its zlib, its options), run
# under Wine, against peers on the same input in the same run:
# - the archive check on one thread (bench/payload's 30 MB in 40 files: inflate and CRC
#   of every entry) against unzip -t of a zip of the same files at -9;
# - a 240 s MP3 (bench/decoder's signal, CBR 128 stereo) played through the setup's
#   album reader and Layer III decoder, against mpg123 --cpu generic and against the
#   host build's jov album decode of the same album (the same code, the host's options).
# stub_speed times itself inside its process (the best of 3 runs each round), the peers
# are timed as whole runs (CPU time); prints the medians of ROUNDS rounds and the ratios.
#   bench/stub/run.sh [ROUNDS]   (uses $JOV_BUILD_ROOT/windows and /host, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builds=${JOV_BUILD_ROOT:-$root/build}
build=$builds/windows
jov=$builds/host/tools/jov
rounds=${1:-5}
cmake --build "$build" --target stub_speed >/dev/null
speed="$build/bench/stub/stub_speed.exe"

# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
jov_bench_work
jov_bench_prefix "$build"

python3 "$root/bench/payload/make_files.py" "$work"
"$jov" pack "$work/manifest.txt" --no-check -o "$work/payload.bin" >/dev/null
(cd "$work/files" && zip -q -9 "$work/files.zip" ./*)
"$root/bench/decoder/make_signal.sh" "$work" 240
lame --quiet --resample 44.1 -b 128 -m s "$work/signal.wav" "$work/signal.mp3"
"$jov" album make "$work/signal.jov" "$work/signal.mp3" >/dev/null

cpu_us() {  # the CPU time (user + system) of a whole run, in microseconds
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(int((r.ru_utime + r.ru_stime) * 1e6))' "$@"
}
ours() { wine "$speed" "$1" "$(winepath -w "$2" 2>/dev/null)" 3 </dev/null | tr -d '\r'; }
declare -A times
for ((r = 0; r < rounds; r++)); do
  times[check]+=" $(ours check "$work/payload.bin")"
  times[unzip]+=" $(cpu_us unzip -tqq "$work/files.zip")"
  times[decode]+=" $(ours decode "$work/signal.jov")"
  times[mpg123]+=" $(cpu_us mpg123 --cpu generic -q -s "$work/signal.mp3")"
  times[host]+=" $(cpu_us "$jov" album decode "$work/signal.jov" 0 -o /dev/null --raw --no-info)"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# shellcheck disable=SC2086
for k in check unzip decode mpg123 host; do declare "m_$k=$(median ${times[$k]})"; done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
echo "archive check, one thread: setup $m_check us, unzip -t $m_unzip us, ratio $(ratio "$m_check" "$m_unzip")"
echo "240 s MP3 through the album reader: setup $m_decode us, mpg123 generic $m_mpg123 us, ratio $(ratio "$m_decode" "$m_mpg123");" \
     "host jov $m_host us, ratio $(ratio "$m_decode" "$m_host")"
