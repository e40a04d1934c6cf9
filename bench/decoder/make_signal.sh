#!/usr/bin/env bash
# Writes WORK/signal.wav, SECONDS of 44.1 kHz stereo: tones, pink noise and bursts of
# white noise, so that an encoder uses all its tools. The decoder benchmarks encode it.
#   bench/decoder/make_signal.sh WORK SECONDS
set -euo pipefail
work=$1 seconds=$2
sox -n -r 44100 -c 2 -b 16 "$work/tones.wav" synth "$seconds" sine 220 sine 330 vol 0.2 2>/dev/null
sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth "$seconds" pinknoise vol 0.15 2>/dev/null
sox -n -r 44100 -c 2 -b 16 "$work/bursts.wav" synth 0.01 whitenoise vol 0.5 pad 0 0.49 \
  repeat $((seconds * 2 - 1)) 2>/dev/null
sox -m "$work/tones.wav" "$work/noise.wav" "$work/bursts.wav" "$work/signal.wav" 2>/dev/null
rm -f "$work/tones.wav" "$work/noise.wav" "$work/bursts.wav"
