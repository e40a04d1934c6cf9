#!/usr/bin/env bash
# Setup sizes on the real-files shape (bench/size/real_files.py: the machine's own
# documentation and shared libraries, about 97 MB in some 6,000 files, many identical)
# against NSIS installers of the same files made in the same run: ours in format 1,
# format 2 with deflate, with LZMA and with LZMA in a solid block, NSIS with zlib, lzma
# and solid lzma.
# Then the whole unattended install of each under Wine, from start to exit (/S), medians
# of ROUNDS rounds that alternate, each into an empty folder, on one warm wineserver.
# Goals: format 2 deflate at most 1.0 x NSIS zlib, LZMA at most 1.0 x NSIS lzma, solid
# at most 1.1 x NSIS solid lzma.
#   bench/size/run.sh [ROUNDS] [MEGABYTES]   (uses $JOV_BUILD_ROOT/host/tools/jov with the
#                                             generic_setup.exe beside it: build windows first)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builds=${JOV_BUILD_ROOT:-$root/build}
jov=$builds/host/tools/jov
rounds=${1:-3}
# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
jov_bench_work

python3 "$root/bench/size/real_files.py" "$work" "${2:-97}"
{
  printf 'property 0 ?Company = Bench Tools\nproperty 0 ?Desc = Real Files\n'
  printf 'property 0 ?MainEXE = share\\doc\\adduser\\TODO\nproperty 2 ?CopyFirst = 10\n'
  printf 'property 2 ?CopyLast = 10\nproperty 10 ?Mode = f\n'
  cat "$work/copy_stage.txt"
} >"$work/manifest.txt"
nsis() {  # NAME COMPRESSOR
  cat >"$work/$1.nsi" <<NSI
Name "Real Files"
OutFile "$work/$1.exe"
SetCompressor $2
InstallDir "C:\\Real_$1"
RequestExecutionLevel admin
Section
!include "$work/nsis_files.nsh"
SectionEnd
NSI
  makensis -V1 "$work/$1.nsi" >/dev/null
}
ours=(ours_f1 ours_f2_deflate ours_f2_lzma ours_f2_solid) peers=(nsis_zlib nsis_lzma nsis_solid_lzma)
"$jov" make-setup "$work/manifest.txt" -o "$work/ours_f1.exe" >/dev/null 2>&1
"$jov" make-setup "$work/manifest.txt" -o "$work/ours_f2_deflate.exe" --format 2 >/dev/null 2>&1
"$jov" make-setup "$work/manifest.txt" -o "$work/ours_f2_lzma.exe" --format 2 --compression lzma >/dev/null 2>&1
"$jov" make-setup "$work/manifest.txt" -o "$work/ours_f2_solid.exe" --format 2 --compression lzma --solid >/dev/null 2>&1
nsis nsis_zlib zlib
nsis nsis_lzma lzma
nsis nsis_solid_lzma "/SOLID lzma"
size() { stat -c %s "$work/$1.exe"; }
echo "setup size (bytes)"
for s in "${ours[@]}" "${peers[@]}"; do printf '  %-16s %10d  %6.1f MB\n' "$s" "$(size "$s")" "$(size "$s")e-6"; done
awk -v f1="$(size ours_f1)" -v d="$(size ours_f2_deflate)" -v l="$(size ours_f2_lzma)" -v o="$(size ours_f2_solid)" \
    -v z="$(size nsis_zlib)" -v nl="$(size nsis_lzma)" -v s="$(size nsis_solid_lzma)" 'BEGIN {
  printf "ratios: format 1 / NSIS zlib %.3f; format 2 deflate / NSIS zlib %.3f (goal 1.0); format 2 lzma / NSIS lzma %.3f (goal 1.0); format 2 solid / NSIS solid lzma %.3f (goal 1.1)\n",
         f1 / z, d / z, l / nl, o / s }'

build=$builds/windows
jov_bench_prefix "$build"
now() { echo $((${EPOCHREALTIME/./})); }   # microseconds
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
whole_run() {  # NAME: ms of the /S run into an empty folder, the product not installed before
  rm -rf "$WINEPREFIX/drive_c/Real_$1"
  local t0 t1
  t0=$(now)
  wine "$work/$1.exe" /S "/D=C:\\Real_$1" >/dev/null 2>&1 </dev/null || { echo "$1 failed" >&2; exit 1; }
  t1=$(now)
  [ "$(find "$WINEPREFIX/drive_c/Real_$1" -type f | wc -l)" -ge "$(wc -l <"$work/copy_stage.txt")" ] ||
    { echo "$1 left files out" >&2; exit 1; }
  # Ours all install one product: the next would take this copy for an earlier version
  # and remove it as part of its run. Our uninstaller takes it away first, untimed.
  if [ "${1#ours_}" != "$1" ]; then
    wine 'C:\windows\JOV_UI.EXE' /quiet "C:\\Real_$1\\share\\doc\\adduser\\TODO.jsi" >/dev/null 2>&1 </dev/null ||
      { echo "the uninstall after $1 failed" >&2; exit 1; }
  fi
  echo $(((t1 - t0) / 1000))
}
declare -A runs
for s in "${ours[@]}" "${peers[@]}"; do whole_run "$s" >/dev/null; done   # warm-up
for ((r = 0; r < rounds; r++)); do
  for s in "${ours[@]}" "${peers[@]}"; do runs[$s]+=" $(whole_run "$s")"; done
done
echo "whole unattended install (ms, median of $rounds)"
declare -A ms
for s in "${ours[@]}" "${peers[@]}"; do
  # shellcheck disable=SC2086
  ms[$s]=$(median ${runs[$s]})
  printf '  %-16s %8d\n' "$s" "${ms[$s]}"
done
awk -v f1="${ms[ours_f1]}" -v d="${ms[ours_f2_deflate]}" -v l="${ms[ours_f2_lzma]}" -v o="${ms[ours_f2_solid]}" \
    -v z="${ms[nsis_zlib]}" -v nl="${ms[nsis_lzma]}" -v s="${ms[nsis_solid_lzma]}" 'BEGIN {
  printf "ratios: format 1 / NSIS zlib %.2f; format 2 deflate / NSIS zlib %.2f; format 2 lzma / NSIS lzma %.2f; format 2 solid / NSIS solid lzma %.2f (goal 0.6)\n",
         f1 / z, d / z, l / nl, o / s }'
