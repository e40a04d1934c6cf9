#!/bin/sh
# Runs the album fuzz target for a bounded time from seed albums made by jov from
# short MP3s (constant and variable frame size, stereo and mono).
#   run_album_fuzz.sh FUZZER JOV CORPUS_DIR SECONDS
set -e
fuzzer=$1 jov=$2 corpus=$3 seconds=$4
mkdir -p "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -R -n -r 44100 -c 2 -b 16 "$work/s.wav" synth 0.12 pinknoise gain -10
lame --quiet -b 128 "$work/s.wav" "$work/cbr.mp3"
lame --quiet -V 2 "$work/s.wav" "$work/vbr.mp3"
lame --quiet -b 64 --resample 44.1 -m m -t "$work/s.wav" "$work/mono.mp3"
"$jov" album make "$corpus/seed-cbr.jov" --title Seed --fade-in 100 --fade-out 200 "$work/cbr.mp3=Seed" >/dev/null
"$jov" album make "$corpus/seed-two.jov" "$work/vbr.mp3=One" "$work/mono.mp3" >/dev/null
exec "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1
