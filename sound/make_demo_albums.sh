#!/bin/sh
# Makes the demo product's two albums from sounds synthesised with sox and
# encoded with lame:
#   JL_sig-b.jov      track 0: the signature jingle, about 2 s, variable bitrate
#   JovSetupDJFX.jov  tracks 0 finished, 1 leaving a page, 2 page shown: short
#                     effects at a constant 96 kbit/s
# Usage: make_demo_albums.sh JOV OUTDIR
set -e
jov=$1 out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A rising arpeggio of plucked notes over a soft chord.
for note in C4:0 E4:0.25 G4:0.5 C5:0.75; do
  name=${note%%:*} delay=${note##*:}
  sox -R -n -r 44100 -c 2 -b 16 "$work/n$name.wav" synth 1.25 pluck "$name" fade 0 1.25 0.4 pad "$delay" 0 gain -8
done
sox -R -n -r 44100 -c 2 -b 16 "$work/chord.wav" synth 2 sine C3 sine G3 fade 0.3 2 0.8 gain -18
sox -R -m "$work/nC4.wav" "$work/nE4.wav" "$work/nG4.wav" "$work/nC5.wav" "$work/chord.wav" \
    "$work/jingle.wav" trim 0 2
lame --quiet -V 4 --resample 44.1 "$work/jingle.wav" "$work/jingle.mp3"
"$jov" album make "$out/JL_sig-b.jov" --title "JovSetup" --fade-out 5632 "$work/jingle.mp3=JovSetup" >/dev/null

# Finished: a bright upward sweep; leaving: a noise whoosh; shown: a short thump.
sox -R -n -r 44100 -c 2 -b 16 "$work/dj_done.wav" synth 0.9 sine 400-1600 fade 0.02 0.9 0.3 gain -10
sox -R -n -r 44100 -c 2 -b 16 "$work/dj_slide.wav" synth 0.6 pinknoise band 1200 800 fade 0.2 0.6 0.3 gain -6
sox -R -n -r 44100 -c 2 -b 16 "$work/dj_stop.wav" synth 0.35 sine 180-60 fade 0.005 0.35 0.25 gain -6
for fx in dj_done dj_slide dj_stop; do
  lame --quiet -b 96 --resample 44.1 "$work/$fx.wav" "$work/$fx.mp3"
done
"$jov" album make "$out/JovSetupDJFX.jov" --title "JovSetupDJFX" --fade-out 2000 \
    "$work/dj_done.mp3=dj_done" "$work/dj_slide.mp3=dj_slide" "$work/dj_stop.mp3=dj_stop" >/dev/null
