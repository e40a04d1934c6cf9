#!/bin/sh
# Runs a fuzz target for a bounded time from a seed archive packed by jov.
#   run_fuzz.sh FUZZER JOV SEED_MANIFEST CORPUS_DIR SECONDS
set -e
fuzzer=$1 jov=$2 manifest=$3 corpus=$4 seconds=$5
mkdir -p "$corpus"
"$jov" pack "$manifest" --no-check -o "$corpus/seed.bin" >/dev/null
"$jov" pack "$manifest" --no-check --format 2 --compression lzma -o "$corpus/seed-lzma.bin" >/dev/null
exec "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1
