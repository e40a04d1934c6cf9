# A product in use while it is installed again: version 2 (V2_SETUP) over version 1
# (V1_SETUP) whose programs run or whose files another program holds. Each scenario
# ends with an uninstall, and a restart of Windows (wineboot -r) where one is due, and
# the prefix is then compared with a snapshot taken before version 1.
# Usage: in_use.sh DRIVER V1_SETUP JOV SCENARIO V2_SETUP UNINSTALL_DRIVER HOLDER [READ_ONLY_KEY]
#   wizard_retry     the wizard names the running main program's file; its user closes
#                    it and clicks Retry: a clean upgrade, exit 0
#   wizard_cancel    the same, answered Cancel: undone as an Abort, exit 4
#   silent_running   /S: the running image is set aside, logged and left to the restart
#                    (3010); the uninstall before the restart removes it
#   held_restart     /S while HOLDER keeps a file open without sharing: the new content
#                    waits beside it for the restart (3010), which puts it in place
#   held_uninstall   the same, then the uninstall before the restart: it removes the
#                    waiting content, and the restart finds nothing left to do
#   held_rollback    the same, but a class key the product writes is read-only
#                    (READ_ONLY_KEY makes it so): the run fails after the copy, and its
#                    rollback takes the replacement back out of Windows' list
#   finish_running   the main program, started by its user once the files are in place,
#                    runs while the wizard ends: the finish page does not start a second one
#   wizard_restart   a program of version 1 (V1_SETUP with Old\OldTool.exe) that version 2
#                    drops runs: the wizard sets it aside for the restart, its finish page
#                    says so and the exit code is 3010
#   other_running    the same program runs while version 2 goes into another folder with
#                    /S: the old image and the folders that held it go at the restart
. "$(dirname "$0")/install_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
install_start "$1" "$2" "$3"
scenario=$4 v1=$2 v2=$5 uninstall_driver=$6 holder=$7 read_only_key=${8:-}
SM='HKLM\System\CurrentControlSet\Control\Session Manager'
title='JovSetup - Jov AudioVision 2'
in_use_box="box \"$title\" The file\\r\\n$win_product\\JovAV.exe\\r\\nis in use by another program and cannot be replaced.\\r\\n\\r\\nClose that program, then click Retry. Cancel stops the installation and undoes its changes."

pending() { wine reg query "$SM" /v PendingFileRenameOperations 2>/dev/null </dev/null | tr -d '\r' | grep Pending; }
set_aside_files() { find "$product" -name '*.~*' 2>/dev/null; }

# The installed main program, started as its user would; the file it writes at start
# goes again, so that only the product's own files are in the folder.
start_program() {
  rm -f "$product/JovAV-command-line.txt"
  wine "$win_product\\JovAV.exe" >/dev/null 2>&1 </dev/null &
  program_job=$!
  for _ in $(seq 100); do [ -e "$product/JovAV-command-line.txt" ] && break; sleep 0.1; done
  check "[ -e \"$product/JovAV-command-line.txt\" ]"
  rm -f "$product/JovAV-command-line.txt"
}
# Version 1's Old\OldTool.exe, which version 2 drops.
start_old_tool() {
  local started="$product/Old/OldTool-command-line.txt"
  wine "$win_product\\Old\\OldTool.exe" >/dev/null 2>&1 </dev/null &
  program_job=$!
  for _ in $(seq 100); do [ -e "$started" ] && break; sleep 0.1; done
  check "[ -e \"$started\" ]"
  rm -f "$started"
}
end_program() { kill "$program_job" 2>/dev/null; wait "$program_job" 2>/dev/null; }

hold_file() {  # PATH: held without sharing until release_file
  marker="$e2e_dir/held"
  wine "$holder" "$1" "Z:${marker//\//\\}" >/dev/null 2>&1 </dev/null &
  holder_job=$!
  for _ in $(seq 100); do [ -e "$marker" ] && break; sleep 0.1; done
  check "[ -e \"$marker\" ]"
}
release_file() { rm -f "$marker"; wait "$holder_job"; }

restart_windows() { wine wineboot -r >/dev/null 2>&1 </dev/null; }

snapshot before
silent "$v1"
expect_lines <<<'exit 0'
case $scenario in
wizard_retry)
  start_program
  setup_exe=$v2
  walk_to_progress seebox quit=JovAV box=retry page=progress done=2001 page=progress press=2001 \
    page=finish press=1 exit
  expect_lines <<LINES
$in_use_box
quit JovAV
$in_use_box
page finish "$title"
  [2005] Jov AudioVision 2 has been successfully set up on your computer. Click "Finish" to start the program now.
  [2018] Start Jov AudioVision 2 (checked)
exit 0
LINES
  check "[ -z \"\$(set_aside_files)\" ] && [ -f \"$product/Added.txt\" ]"
  same "$(pending)" ""
  # The program had ended: Finish starts the new one.
  for _ in $(seq 100); do grep -qF /tour "$product/JovAV-command-line.txt" 2>/dev/null && break; sleep 0.1; done
  check "grep -qF /tour \"$product/JovAV-command-line.txt\""
  wineserver -k; wineserver -p >/dev/null 2>&1 </dev/null || true
  rm -f "$product/JovAV-command-line.txt"
  ;;
wizard_cancel)
  snapshot installed
  start_program
  setup_exe=$v2
  walk_to_progress box=cancel exit
  expect_lines <<LINES
$in_use_box
exit 4
LINES
  refute 'page finish'
  # The run is undone: version 1 is there as it was (the snapshot ends the program).
  snapshot cancelled
  compare_files installed cancelled </dev/null
  compare_registry installed cancelled
  ;;
silent_running)
  start_program
  silent "$v2"
  expect_lines <<<'exit 3010'
  account_has 'Restart: files that were in use are replaced or removed when Windows restarts'
  account_has 'Exit code: 3010 (installed; a restart completes it)'
  check "[ -e \"$product/JovAV.exe.~k0\" ]"
  check "grep -qF 'JovAV.exe.~k0' <<<\"\$(pending)\""
  read_log
  expect_lines <<<"WF=\"$win_product\\JovAV.exe.~k0\",\"t\""
  end_program
  ;;
held_rollback)
  wine reg add 'HKCR\Jov_JTM' /f >/dev/null 2>&1 </dev/null
  snapshot installed
  # The snapshot stopped the wineserver, which forgets access lists: set it now.
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wine "$read_only_key" Jov_JTM </dev/null || { echo "cannot make the key read-only"; e2e_failed=1; }
  # Another program's replacement at the restart, which stays.
  wine reg add "$SM" /v PendingFileRenameOperations /t REG_MULTI_SZ /d '\??\C:\other.tmp\0!\??\C:\other.txt' /f \
    >/dev/null 2>&1 </dev/null
  others=$(pending)
  hold_file "$win_product\\JovPlay.exe"
  silent "$v2"
  expect_lines <<<'exit 1'
  account_has 'Rollback: the changes of this run were undone'
  same "$(pending)" "$others"
  release_file
  check "[ -z \"\$(set_aside_files)\" ]"
  snapshot rolled_back
  compare_files installed rolled_back </dev/null
  compare_registry installed rolled_back
  ;;
held_restart | held_uninstall)
  cp "$product/JovPlay.exe" "$e2e_dir/JovPlay.exe"
  # An older, different file that version 2 replaces.
  echo changed >>"$product/JovPlay.exe"
  touch -d '2001-01-01' "$product/JovPlay.exe"
  hold_file "$win_product\\JovPlay.exe"
  silent "$v2"
  expect_lines <<<'exit 3010'
  account_has 'Restart: files that were in use are replaced or removed when Windows restarts'
  check "cmp -s \"$e2e_dir/JovPlay.exe\" \"$product/JovPlay.exe.~j0\""
  check "grep -qF 'JovPlay.exe.~j0' <<<\"\$(pending)\""
  read_log
  expect_lines <<<"WF=\"$win_product\\JovPlay.exe.~j0\",\"t\""
  release_file
  if [ "$scenario" = held_restart ]; then
    restart_windows
    check "cmp -s \"$e2e_dir/JovPlay.exe\" \"$product/JovPlay.exe\""
    check "[ -z \"\$(set_aside_files)\" ]"
  fi
  ;;
finish_running)
  # Started by its user once version 2's files are in place, while the wizard ends.
  rm -f "$product/JovAV-command-line.txt"
  (for _ in $(seq 600); do [ -e "$product/Added.txt" ] && break; sleep 0.05; done
   exec wine "$win_product\\JovAV.exe" >/dev/null 2>&1 </dev/null) &
  program_job=$!
  setup_exe=$v2
  walk_to_progress page=progress done=2001 "file=$win_product\\JovAV-command-line.txt" page=progress press=2001 \
    page=finish layout press=1 exit
  expect_lines <<LINES
page finish "$title"
  [2005] Jov AudioVision 2 has been successfully set up on your computer. It is running already, so the setup does not start it again. Click "Finish" to close the setup.
layout ok
exit 0
LINES
  check "grep -q '^  \\[2018\\] .*(hidden)\$' \"\$out\""
  # No second copy with the finish page's arguments (it would write them at its start).
  sleep 1
  check "! grep -qF /tour \"$product/JovAV-command-line.txt\""
  end_program
  rm -f "$product/JovAV-command-line.txt"
  ;;
wizard_restart)
  start_old_tool
  setup_exe=$v2
  # The longer text fits the page.
  walk_to_progress page=progress done=2001 page=progress press=2001 page=finish layout press=1 exit
  expect_lines <<LINES
page finish "$title"
  [2005] Jov AudioVision 2 has been set up on your computer. Files that were in use are replaced or removed when Windows restarts: restart Windows to complete the installation. Click "Finish" to close the setup.
layout ok
exit 3010
LINES
  check "grep -q '^  \\[2018\\] .*(hidden)\$' \"\$out\""
  check "[ -e \"$product/Old/OldTool.exe.~k0\" ] && [ ! -e \"$product/Old/Dropped.txt\" ]"
  check "grep -qF 'OldTool.exe.~k0' <<<\"\$(pending)\""
  read_log
  # Its folder stays the product's until the file has gone.
  expect_lines <<LOG
CD="$win_product\\Old","c"
WF="$win_product\\Old\\OldTool.exe.~k0","t"
LOG
  end_program
  ;;
other_running)
  start_old_tool
  silent "$v2" '/D=C:\Other\Jov'
  expect_lines <<<'exit 3010'
  check "[ -e \"$product/Old/OldTool.exe.~k0\" ] && [ -f \"$c/Other/Jov/Added.txt\" ]"
  check "grep -qF 'OldTool.exe.~k0' <<<\"\$(pending)\""
  product="$c/Other/Jov"
  read_log
  refute 'Program Files\Jov AudioVision'
  end_program
  ;;
*) echo "unknown scenario $scenario"; exit 2 ;;
esac
case $scenario in wizard_cancel | held_rollback) ;; *)
  uninstall
  check "[ ! -e \"$product\" ]"
  # What is still due at the restart finds nothing of the product to bring back.
  restart_windows
  check "[ ! -e \"$product\" ]"
  for _ in $(seq 100); do wine reg query "$U" >/dev/null 2>&1 </dev/null || break; sleep 0.2; done
  snapshot after
  compare_files before after </dev/null
  compare_registry before after
  ;;
esac
