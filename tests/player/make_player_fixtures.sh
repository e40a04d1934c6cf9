#!/bin/sh
# Makes the player's test fixtures in OUTDIR: albums/ with the demo albums from
# ALBUM_DIR and short.jov, one tone shorter than a wave buffer (8192 samples);
# expected/*.raw, each track as the album reader decodes it; player_payload.bin,
# packed from MANIFEST.
# Usage: make_player_fixtures.sh JOV OUTDIR MANIFEST ALBUM_DIR
set -e
jov=$1 out=$2 manifest=$3 album_dir=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/albums" "$out/expected"
cp "$album_dir/JL_sig-b.jov" "$album_dir/JovSetupDJFX.jov" "$out/albums/"

sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 0.1 sine 660 fade 0.01 0.1 0.03 gain -6
lame --quiet -b 128 "$work/short.wav" "$work/short.mp3"
"$jov" album make "$out/albums/short.jov" --title short "$work/short.mp3=short" >/dev/null

decode() { "$jov" album decode "$out/albums/$1" "$2" --raw -o "$out/expected/$3_$2.raw"; }
decode JL_sig-b.jov 0 signature
for t in 0 1 2; do decode JovSetupDJFX.jov $t effects; done
decode short.jov 0 short

cp "$manifest" "$out/player_payload.manifest"
cd "$out" && "$jov" pack player_payload.manifest --no-check -o player_payload.bin >/dev/null
