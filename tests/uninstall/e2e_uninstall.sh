# End to end under Wine: snapshot a fresh prefix, install the demo product silently
# (setup.exe /S), run the UninstallString or QuietUninstallString from the registry as
# Add/Remove Programs or a deployment tool would, snapshot again. What may differ is only
# what stays behind on purpose: the uninstaller in the Windows folder (outside the
# snapshot) and what the user made or kept.
# Usage: e2e_uninstall.sh SETUP_DRIVER SETUP.EXE UNINSTALL_DRIVER JOV MODE [HOLD_FILE]
#   quiet     one install, QuietUninstallString: exit code 0 and a clean prefix
#   answered  one install; No changes nothing, Yes removes and the report is shown
#   twice     two installs over each other, QuietUninstallString: still clean
#   kept      a user's file and a newer file kept by the second install survive
#   in_use    a file held open: the wizard names it, Cancel keeps the entry and the log
#             of what remains (exit 1), and once freed the next run finishes (exit 0);
#             held again, /quiet leaves it to the next restart and exits 3010
. "$(dirname "$0")/../e2e/e2e_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
e2e_start "$1" "$2"
uninstall_driver=$3 jov=$4 mode=$5 hold_file=${6:-}
c=$(c_drive)
folder="$c/Program Files/Jov AudioVision"
log="$folder/JovAV.jsi"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Jov AudioVision 2'

install() {
  drive_with /S exit
  expect_lines <<<'exit 0'
  check "[ -f \"$log\" ]"
}

# The command of the Uninstall key's value NAME (default UninstallString).
uninstall_string() {
  local name=${1:-UninstallString}
  wine reg query "$uninstall_key" /v "$name" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$name *REG_SZ *//p"
}

snapshot before
install
check '[ "$(uninstall_string)" = "\"C:\\windows\\JOV_UI.EXE\" \"C:\\Program Files\\Jov AudioVision\\JovAV.jsi\"" ]'
check '[ "$(uninstall_string QuietUninstallString)" = "\"C:\\windows\\JOV_UI.EXE\" /quiet \"C:\\Program Files\\Jov AudioVision\\JovAV.jsi\"" ]'
case "$mode" in
quiet)
  run_uninstall "$(uninstall_string QuietUninstallString)"
  expect_lines <<'LINES'
exit 0
LINES
  refute 'box '
  snapshot after
  compare_files before after </dev/null
  compare_registry before after
  ;;
answered)
  run_uninstall "$(uninstall_string)" no
  expect_lines <<'LINES'
box "JovSetup Uninstall - Jov AudioVision 2" Remove Jov AudioVision 2 2.0.117 from this computer?\r\n\r\nThe files, shortcuts and registry entries that its setup added will be removed.
exit 4
LINES
  check "[ -f \"$log\" ] && [ -f \"$folder/JovAV.exe\" ]"
  run_uninstall "$(uninstall_string)" yes ok
  expect_lines <<'LINES'
box "JovSetup Uninstall - Jov AudioVision 2" Remove Jov AudioVision 2 2.0.117 from this computer?\r\n\r\nThe files, shortcuts and registry entries that its setup added will be removed.
box "JovSetup Uninstall - Jov AudioVision 2" Jov AudioVision 2 2.0.117 was removed from this computer.
exit 0
LINES
  snapshot after
  compare_files before after </dev/null
  compare_registry before after
  ;;
twice)
  install
  "$jov" log "$log" >"$e2e_dir/second.log"
  check "grep -qx 'CK=\"HKLM\\\\Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Jov AudioVision 2\",\"e\"' \"$e2e_dir/second.log\""
  check "grep -qx 'CD=\"C:\\\\Program Files\\\\Jov AudioVision\",\"e\"' \"$e2e_dir/second.log\""
  # The second log carries what the first created, so all of it goes.
  run_uninstall "$(uninstall_string QuietUninstallString)"
  expect_lines <<'LINES'
exit 0
LINES
  snapshot after
  compare_files before after </dev/null
  compare_registry before after
  ;;
kept)
  printf 'my own list\r\n' >"$folder/Templates/My Mix.jpl"
  touch -d '2031-01-01 12:00' "$folder/Help/ReadMe.txt"
  install  # the newer file is kept: nobody is asked in a silent run
  "$jov" log "$log" >"$e2e_dir/second.log"
  check "grep -qx 'FNF=\"C:\\\\Program Files\\\\Jov AudioVision\\\\Help\\\\ReadMe.txt\"' \"$e2e_dir/second.log\""
  run_uninstall "$(uninstall_string)" yes ok
  expect_lines <<'LINES'
box "JovSetup Uninstall - Jov AudioVision 2" Jov AudioVision 2 2.0.117 was removed from this computer, except for these items:\r\n\r\nC:\Program Files\Jov AudioVision\Templates\r\n    kept: the folder still holds files\r\nC:\Program Files\Jov AudioVision\Help\r\n    kept: the folder still holds files\r\nC:\Program Files\Jov AudioVision\r\n    kept: the folder still holds files
exit 0
LINES
  snapshot after
  compare_files before after <<'FILES'
> ./Program Files/Jov AudioVision
> ./Program Files/Jov AudioVision/Help
> ./Program Files/Jov AudioVision/Help/ReadMe.txt
> ./Program Files/Jov AudioVision/Templates
> ./Program Files/Jov AudioVision/Templates/My Mix.jpl
FILES
  compare_registry before after
  ;;
in_use)
  held="$folder/Help/ReadMe.txt"
  hold() {
    rm -f "$c/held"
    wine "$hold_file" 'C:\Program Files\Jov AudioVision\Help\ReadMe.txt' 'C:\held' >/dev/null 2>&1 </dev/null &
    holder=$!
    for _ in $(seq 200); do [ -f "$c/held" ] && return; sleep 0.05; done
    echo "the file holder did not start"; e2e_failed=1
  }
  release() { rm -f "$c/held"; wait "$holder"; }
  hold
  run_uninstall "$(uninstall_string)" yes cancel ok
  expect_lines <<'LINES'
box "JovSetup Uninstall" The file\r\nC:\Program Files\Jov AudioVision\Help\ReadMe.txt\r\nis in use by another program and cannot be removed.\r\n\r\nClose that program, then click Retry. Cancel leaves the file, and the product stays in the list of installed programs, so that uninstalling it again later removes the rest.
exit 1
LINES
  check "[ -f \"$held\" ] && [ -f \"$log\" ] && [ ! -f \"$folder/JovAV.exe\" ]"
  check '[ "$(uninstall_string)" = "\"C:\\windows\\JOV_UI.EXE\" \"C:\\Program Files\\Jov AudioVision\\JovAV.jsi\"" ]'
  "$jov" log "$log" >"$e2e_dir/remaining.log"
  check "grep -qx 'WF=\"C:\\\\Program Files\\\\Jov AudioVision\\\\Help\\\\ReadMe.txt\",\"c\"' \"$e2e_dir/remaining.log\""
  check "! grep -q 'JovAV.exe\"' \"$e2e_dir/remaining.log\""
  release
  run_uninstall "$(uninstall_string QuietUninstallString)"
  expect_lines <<<'exit 0'
  snapshot after
  compare_files before after </dev/null
  compare_registry before after

  install
  hold
  run_uninstall "$(uninstall_string QuietUninstallString)"
  expect_lines <<<'exit 3010'
  release  # the file stays until the restart that nobody makes here
  snapshot restart
  compare_files before restart <<'FILES'
> ./Program Files/Jov AudioVision
> ./Program Files/Jov AudioVision/Help
> ./Program Files/Jov AudioVision/Help/ReadMe.txt
FILES
  compare_registry before restart
  ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
