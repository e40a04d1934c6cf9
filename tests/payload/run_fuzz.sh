#!/bin/sh
# Runs a fuzz target for a bounded time from a seed archive packed by jov.
#   run_fuzz.sh FUZZER JOV SEED_MANIFEST CORPUS_DIR SECONDS
set -e
fuzzer=$1 jov=$2 manifest=$3 corpus=$4 seconds=$5
mkdir -p "$corpus"
"$jov" pack "$manifest" --no-check -o "$corpus/seed.bin" >/dev/null
"$jov" pack "$manifest" --no-check --format 2 --compression lzma -o "$corpus/seed-lzma.bin" >/dev/null
# Solid blocks, with the manifest itself as one more file: its sources named from the
# corpus folder.
folder=$(cd "$(dirname "$manifest")" && pwd)
{ sed -E "s|^((file\|stored) .* = )([^/].*)$|\\1$folder/\\3|" "$manifest"
  echo "file 10 Help\\manifest.txt = $folder/$(basename "$manifest")"; } >"$corpus/solid.manifest"
"$jov" pack "$corpus/solid.manifest" --no-check --format 2 --compression lzma --solid -o "$corpus/seed-solid.bin" >/dev/null
rm "$corpus/solid.manifest"
# Version 2 deflates its directory: the same seeds with their records as they are.
for seed in seed-lzma seed-solid; do
  python3 "$(dirname "$0")/plain_directory.py" "$corpus/$seed.bin" "$corpus/$seed-plain.bin"
done
exec "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1
