#!/bin/sh
# Runs the PE fuzz target for a bounded time from the seed the seed program writes.
#   run_pe_fuzz.sh FUZZER SEED_PROGRAM CORPUS_DIR SECONDS
set -e
fuzzer=$1 seed=$2 corpus=$3 seconds=$4
mkdir -p "$corpus"
"$seed" "$corpus"
exec "$fuzzer" "$corpus" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1
