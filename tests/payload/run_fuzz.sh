#!/bin/sh
# Runs a fuzz target for a bounded time from a seed archive packed by jov.
#   run_fuzz.sh FUZZER JOV SEED_MANIFEST CORPUS_DIR SECONDS
set -e
fuzzer=$1 jov=$2 manifest=$3 corpus=$4 seconds=$5
mkdir -p "$corpus"
"$jov" pack "$manifest" --no-check -o "$corpus/seed.bin" >/dev/null
"$jov" pack "$manifest" --no-check --format 2 --compression lzma -o "$corpus/seed-lzma.bin" >/dev/null
# A solid block of two files: the product's licence and its manifest.
folder=$(cd "$(dirname "$manifest")" && pwd)
{ cat "$manifest"; echo "file 10 Help\\manifest.txt = $folder/$(basename "$manifest")"; } >"$corpus/solid.manifest"
sed -i "s|= licence.txt|= $folder/licence.txt|; s|= tiny.txt|= $folder/tiny.txt|" "$corpus/solid.manifest"
"$jov" pack "$corpus/solid.manifest" --no-check --format 2 --compression lzma --solid -o "$corpus/seed-solid.bin" >/dev/null
rm "$corpus/solid.manifest"
exec "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1
