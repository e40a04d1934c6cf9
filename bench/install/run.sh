#!/usr/bin/env bash
# Our setup against an NSIS installer doing the same work, under Wine, for five payload
# shapes: 40 files of 29 MB, 1 file of 29 MB, 2,000 files of 4 KB, 400 files of 294 MB,
# 10,000 files of 1 KB in 200 folders; each packed three ways: format 1 (SHAPE), format 2
# with deflate (SHAPE_f2) and format 2 with LZMA (SHAPE_lzma), the LZMA setups against an
# NSIS installer compressing with lzma, the others against one with zlib. Then our
# uninstaller against NSIS's removing it all.
# Same work on both sides: the same files in the same folders, 8 shortcuts (6 in the
# Start menu group, 2 on the desktop), every registry value our run writes (taken from
# exports of the registry before and after it, file types included), an uninstaller
# and a log of one line per record of ours. Both are timed in-process: ours from the
# integrity event to the installed message (products/bench_script.cpp), NSIS's install
# section from its first to its last instruction (/S). Also printed: the whole
# unattended run from start to exit as seen from outside (/S on both sides), where our
# run's time went by step (the run of median length), and the peak working set each
# process reports in it. The uninstalls follow the unattended
# installs, both timed as whole quiet runs (ours /quiet with the install log, NSIS's
# /S in place with _?=); NSIS's uninstall section removes the product folder with
# RMDir /r, its fastest way (a Delete line per file costs Wine a scan of the folder
# for each: 10 s at 2,000 files), then every shortcut and registry value its install
# section wrote, deepest folders and keys last.
# Rounds alternate, each into an empty folder, on one warm wineserver; the load
# average of the machine is printed at the start and the end.
#   bench/install/run.sh [ROUNDS] [SHAPE...]   (default 5 rounds, every shape in every
#                                              form; uses $JOV_BUILD_ROOT/windows and
#                                              /host, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builds=${JOV_BUILD_ROOT:-$root/build}
build=$builds/windows
jov=$builds/host/tools/jov
rounds=${1:-5}
shift || true
shapes=("$@")
if [ ${#shapes[@]} -eq 0 ]; then
  for s in files40 single small2000 files400 small10000; do shapes+=("$s" "${s}_f2" "${s}_lzma"); done
fi
targets=(setup_driver)
for s in "${shapes[@]}"; do targets+=("bench_install_$s"); done
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
bin="$build/bench/install"
driver="$build/tests/driver/setup_driver.exe"

# shellcheck source=../../scripts/wine-env.sh
. "$root/scripts/wine-env.sh"
jov_bench_work
jov_bench_prefix "$build"
drive_c="$WINEPREFIX/drive_c"
product="$drive_c/Program Files/Jov AudioVision"
now() { echo $((${EPOCHREALTIME/./})); }   # microseconds
field() { awk -v k="$1" '$1 == k {print $2}' "$2"; }

ours_once() {  # SETUP: the engine's ms in a run through the wizard (its phases go to phases.txt)
  rm -rf "$product" "$drive_c/jov_bench.txt"
  wine "$driver" "$1" page=welcome press=2001 page=licence press=2001 page=locations press=2001 \
       page=progress done=2001 page=progress press=2001 page=finish press=2018 press=1 exit \
       >"$work/driver.txt" 2>&1 </dev/null || { cat "$work/driver.txt" >&2; exit 1; }
  [ -s "$drive_c/jov_bench.txt" ] || { echo "our setup wrote no times" >&2; exit 1; }
  echo "$(field check_ms "$drive_c/jov_bench.txt") $(field copy_ms "$drive_c/jov_bench.txt")" \
       "$(field changes_ms "$drive_c/jov_bench.txt")" >>"$work/phases.txt"
  field engine_ms "$drive_c/jov_bench.txt"
}
silent_once() {  # SETUP: the whole /S run in ms and its peak working set (its steps to steps.txt)
  rm -rf "$product" "$drive_c/jov_bench.txt"
  local t0 t1 b="$drive_c/jov_bench.txt"
  t0=$(now)
  wine "$1" /S >/dev/null 2>&1 </dev/null || { echo "the silent install failed" >&2; exit 1; }
  t1=$(now)
  local whole=$(((t1 - t0) / 1000))
  echo "$whole $(field load_ms "$b") $(field launch_ms "$b") $(field open_ms "$b") $(field before_engine_ms "$b")" \
       "$(field check_ms "$b") $(field copy_ms "$b") $(field links_registry_ms "$b")" \
       "$(field log_journal_ms "$b") $(field whole_ms "$b")" >>"$work/steps.txt"
  echo "$whole $(field peak_working_set "$b")"
}
uninstall_once() {  # the whole quiet run of our uninstaller in ms, once the silent install is done
  local t0 t1
  t0=$(now)
  wine "$drive_c/windows/JOV_UI.EXE" /quiet 'C:\Program Files\Jov AudioVision\JovAV.jsi' >/dev/null 2>&1 </dev/null ||
    { echo "our uninstaller failed" >&2; exit 1; }
  t1=$(now)
  [ ! -e "$product" ] || { echo "our uninstaller left $product" >&2; exit 1; }
  echo $(((t1 - t0) / 1000))
}
nsis_uninstall_once() {  # the whole /S run of NSIS's uninstaller in ms
  local t0 t1
  t0=$(now)
  wine 'C:\BenchNsis\uninstall.exe' /S '_?=C:\BenchNsis' >/dev/null 2>&1 </dev/null || true
  t1=$(now)
  # In place it cannot remove itself, nor so the folder that holds it.
  [ "$(find "$drive_c/BenchNsis" | wc -l)" -le 2 ] || { echo "NSIS's uninstaller left files" >&2; exit 1; }
  echo $(((t1 - t0) / 1000))
}
nsis_once() {  # EXE: engine ms, whole run ms, peak working set bytes
  rm -rf "$drive_c/BenchNsis" "$drive_c/nsis_bench.txt"
  local t0 t1
  t0=$(now)
  wine "$1" /S >/dev/null 2>&1 </dev/null || true
  t1=$(now)
  read -r start end frequency peak <"$drive_c/nsis_bench.txt"
  awk -v s="$start" -v e="$end" -v f="$frequency" -v w=$(((t1 - t0) / 1000)) -v p="$peak" \
    'BEGIN { printf "%.1f %d %d\n", (e - s) * 1000 / f, w, p }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# The NSIS script of a shape; the registry lines and the log length come from one run of ours.
nsis_script() {  # SHAPE REGISTRY_LINES LOG_LINES REGISTRY_UNDO_LINES
  local shape=$1 compressor=zlib
  [ "${shape%_lzma}" = "$shape" ] || compressor=lzma
  cat <<NSI
Name "Bench"
OutFile "$work/nsis_$shape.exe"
SetCompressor $compressor
InstallDir "C:\\BenchNsis"
RequestExecutionLevel admin
Section
  System::Call 'kernel32::QueryPerformanceCounter(*l .r0)'
  StrCpy \$R0 \$0
NSI
  cat "$bin/${shape%_*}/nsis_files.nsh"
  cat <<'NSI'
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Jov Bench NSIS\Jov Player"
  CreateShortCut "$SMPROGRAMS\Jov Bench NSIS\Jov AudioVision.lnk" "$INSTDIR\JovAV.exe"
  CreateShortCut "$SMPROGRAMS\Jov Bench NSIS\Take the Tour.lnk" "$INSTDIR\JovAV.exe" "/tour"
  CreateShortCut "$SMPROGRAMS\Jov Bench NSIS\Jov Player\Jov Player.lnk" "$INSTDIR\JovPlay.exe"
  CreateShortCut "$SMPROGRAMS\Jov Bench NSIS\Jov Player\Surf Jov Files.lnk" "$INSTDIR\JovPlay.exe" "/MyMusic /Surf"
  CreateShortCut "$SMPROGRAMS\Jov Bench NSIS\Jov Studio.lnk" "$INSTDIR\JovStud.exe"
  CreateShortCut "$SMPROGRAMS\Jov Bench NSIS\Read Me.lnk" "$INSTDIR\Help\ReadMe.txt"
  CreateShortCut "$DESKTOP\Jov Bench AudioVision.lnk" "$INSTDIR\JovAV.exe"
  CreateShortCut "$DESKTOP\Jov Bench Playlist Templates.lnk" "$INSTDIR\Templates"
NSI
  cat "$2"
  cat <<'NSI'
  WriteUninstaller "$INSTDIR\uninstall.exe"
  FileOpen $1 "$INSTDIR\install.log" w
NSI
  for ((i = 0; i < $3; i++)); do echo "  FileWrite \$1 \"WF=\$\\\"\$INSTDIR\\file$i\$\\\",\$\\\"c\$\\\"\$\\r\$\\n\""; done
  cat <<'NSI'
  FileClose $1
  System::Call 'kernel32::QueryPerformanceCounter(*l .r1)'
  System::Call 'kernel32::QueryPerformanceFrequency(*l .r2)'
  System::Alloc 40
  Pop $9
  System::Call '*$9(i 40)'
  System::Call 'kernel32::K32GetProcessMemoryInfo(i -1, i r9, i 40)'
  System::Call '*$9(i, i, i .r3)'
  System::Free $9
  FileOpen $4 "C:\nsis_bench.txt" w
  FileWrite $4 "$R0 $1 $2 $3$\r$\n"
  FileClose $4
SectionEnd
Section "Uninstall"
  RMDir /r "$INSTDIR"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Jov Bench NSIS\Jov AudioVision.lnk"
  Delete "$SMPROGRAMS\Jov Bench NSIS\Take the Tour.lnk"
  Delete "$SMPROGRAMS\Jov Bench NSIS\Jov Player\Jov Player.lnk"
  Delete "$SMPROGRAMS\Jov Bench NSIS\Jov Player\Surf Jov Files.lnk"
  Delete "$SMPROGRAMS\Jov Bench NSIS\Jov Studio.lnk"
  Delete "$SMPROGRAMS\Jov Bench NSIS\Read Me.lnk"
  RMDir "$SMPROGRAMS\Jov Bench NSIS\Jov Player"
  RMDir "$SMPROGRAMS\Jov Bench NSIS"
  Delete "$DESKTOP\Jov Bench AudioVision.lnk"
  Delete "$DESKTOP\Jov Bench Playlist Templates.lnk"
NSI
  cat "$4"
  cat <<'NSI'
SectionEnd
NSI
}

echo "load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "shape        engine ours  NSIS   ratio | whole run ours  NSIS ratio | peak MB ours  NSIS | uninstall ours  NSIS ratio"
for shape in "${shapes[@]}"; do
  setup_exe="$bin/bench_install_$shape.exe"
  # The first run of ours, between two registry exports, gives what NSIS must write too;
  # later shapes write the same values again (an unchanged value shows in no export).
  [ -s "$work/registry.nsh" ] || wine regedit /E "$work/before.reg" >/dev/null 2>&1 </dev/null
  ours_once "$setup_exe" >/dev/null
  if [ ! -s "$work/registry.nsh" ]; then
    wine regedit /E "$work/after.reg" >/dev/null 2>&1 </dev/null
    python3 "$root/bench/install/registry_writes.py" "$work/before.reg" "$work/after.reg" >"$work/registry.nsh"
    python3 "$root/bench/install/registry_writes.py" "$work/before.reg" "$work/after.reg" --undo \
      >"$work/registry_undo.nsh"
  fi
  log_lines=$("$jov" log "$product/JovAV.jsi" | wc -l)
  nsis_script "$shape" "$work/registry.nsh" "$log_lines" "$work/registry_undo.nsh" >"$work/$shape.nsi"
  makensis -V1 "$work/$shape.nsi" >/dev/null
  nsis_once "$work/nsis_$shape.exe" >/dev/null   # warm-up
  oe=() ow=() op=() ne=() nw=() np=() ou=() nu=()
  : >"$work/phases.txt"
  : >"$work/steps.txt"
  for ((r = 0; r < rounds; r++)); do
    oe+=("$(ours_once "$setup_exe")")
    read -r w p < <(silent_once "$setup_exe"); ow+=("$w") op+=("$p")
    files=$(find "$product" -type f | wc -l)
    ou+=("$(uninstall_once)")
    read -r e w p < <(nsis_once "$work/nsis_$shape.exe"); ne+=("$e") nw+=("$w") np+=("$p")
    nsis_files=$(find "$drive_c/BenchNsis" -type f | wc -l)
    nu+=("$(nsis_uninstall_once)")
  done
  awk -v s="$shape" -v oe="$(median "${oe[@]}")" -v ne="$(median "${ne[@]}")" -v ow="$(median "${ow[@]}")" \
      -v nw="$(median "${nw[@]}")" -v op="$(median "${op[@]}")" -v np="$(median "${np[@]}")" \
      -v ou="$(median "${ou[@]}")" -v nu="$(median "${nu[@]}")" \
      -v f="$files" -v nf="$nsis_files" -v regs="$(wc -l <"$work/registry.nsh")" \
    'BEGIN { printf "%-10s %8.0f ms %5.0f ms %5.2f | %8d ms %5d ms %5.2f | %7.1f %5.1f | %8d ms %5d ms %5.2f   (files %d / %d, %d registry values)\n",
             s, oe, ne, oe / ne, ow, nw, ow / nw, op / 1048576, np / 1048576, ou, nu, ou / nu, f, nf, regs }'
  sort -n -k2 "$work/phases.txt" | awk '{a[NR] = $0} END {split(a[int((NR + 1) / 2)], p, " ");
    printf "           ours by phase (the run of median copy): check %.0f ms, copy %.0f ms, shortcuts, registry and log %.0f ms\n", p[1], p[2], p[3]}'
  # Whole run = load (the process made to the program's first code: Wine maps it and its
  # DLLs) + start (COM, shell folders, to the script's first event) + script and payload
  # opened + until the engine + check + copy + links and registry + log and journal +
  # shut-down and exit (the rest, seen from outside).
  sort -n -k1 "$work/steps.txt" | awk '{a[NR] = $0} END {split(a[int((NR + 1) / 2)], p, " ");
    printf "           whole run by step (the run of median length, %d ms): load %.0f, start %.0f, open %.0f, to engine %.0f, check %.0f, copy %.0f, links and registry %.0f, log, journal and shut-down %.0f, exit %.0f ms\n",
           p[1], p[2], p[3] - p[2], p[4], p[5], p[6], p[7], p[8], p[9], p[1] - p[3] - p[10]}'
done
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "medians of $rounds rounds; goals: engine ratio at most 0.6 (29 MB), 0.9 (2,000 small files), 0.5 (294 MB);"
echo "whole install run at most 0.6 and whole uninstall run at most 0.7 of NSIS's, peak at most NSIS's + 16 MB, every shape"
