# An install that fails, is aborted or is killed leaves the prefix as it found it: the
# files outside the Windows folder and the registry are compared with a snapshot taken
# before, and the difference is printed when there is one.
# Usage: nothing_left.sh DRIVER SETUP JOV SCENARIO [SECOND_SETUP | READ_ONLY_KEY]
#   abort_early    Abort as soon as the progress page shows (integrity check or folders)
#   abort_links    Abort while the shortcuts are made (a setup with 1000 of them)
#   failed_links   a file stands where the Start-menu group must go: the shortcut step fails
#   folder_link    the installation folder's "Help" is a link to a folder elsewhere
#   read_only_key  a class the product writes below is read-only (READ_ONLY_KEY, the
#                  tool that makes it so): the unattended install fails in its file
#                  types, after many keys of its own, and takes every one back
#   killed         the setup is killed while it copies a large file, leaving its journal
#                  in the Windows folder; the next install (SECOND_SETUP, the same
#                  product) undoes what that run made, and its uninstall leaves nothing
#                  either
. "$(dirname "$0")/install_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
install_start "$1" "$2" "$3"
scenario=$4 second_setup=${5:-} read_only_key=${5:-}
abort_box='box "JovSetup - Jov AudioVision 2" JovSetup is busy installing files. It is far better to let it finish, then remove the application with Add/Remove Programs rather than abort it now. Do you really wish to abort this process?'

case "$scenario" in
abort_early)
  snapshot before
  walk_to_progress press=2000 box=yes exit
  expect_lines <<<"$abort_box"
  ;;
abort_links)
  snapshot before
  walk_to_progress "file=$win_group\\Many\\Link 20.lnk" press=2000 box=yes exit
  expect_lines <<<"$abort_box"
  ;;
failed_links)
  mkdir -p "$(dirname "$group")"
  echo "in the way" >"$group"
  snapshot before
  walk_to_progress box=ok exit
  expect_lines <<'LINES'
box "JovSetup - Jov AudioVision 2" JovSetup encountered an error! Make sure all other programs are closed before re-running the program. If the problem persists, download the setup file again.
LINES
  ;;
folder_link)
  mkdir -p "$product" "$c/Elsewhere"
  ln -s ../../Elsewhere "$product/Help"
  snapshot before
  walk_to_progress box=ok exit
  expect_lines <<'LINES'
box "JovSetup - Jov AudioVision 2" JovSetup encountered a file I/O error. Make sure all other programs are closed before re-running the program.
LINES
  check "[ -z \"\$(ls -A \"$c/Elsewhere\")\" ]"
  ;;
read_only_key)
  wine reg add 'HKCR\Jov_JTM' /f >/dev/null 2>&1 </dev/null
  snapshot before
  # The snapshot stopped the wineserver, which forgets access lists: set it now.
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wine "$read_only_key" Jov_JTM </dev/null || { echo "cannot make the key read-only"; e2e_failed=1; }
  account="$e2e_dir/account.txt"
  install_silent "/LOG=Z:${account//\//\\}"
  expect_lines <<<'exit 1'
  grep -qx 'Rollback: the changes of this run were undone' <(tr -d '\r' <"$account") ||
    { echo "the account does not say the run was undone:"; cat "$account"; e2e_failed=1; }
  # The step, the key and the system's reason.
  grep -qx 'Shortcuts and system changes: failed: HKCR\\Jov_JTM: Access denied.' <(tr -d '\r' <"$account") ||
    { echo "the account does not name the key and why:"; cat "$account"; e2e_failed=1; }
  ;;
killed)
  snapshot before
  # The driver of the killed run goes with it: its own output is of no interest.
  wine "$driver" --timeout 60 --args /S "$setup_exe" exit >/dev/null 2>&1 </dev/null &
  driver_job=$!
  # Until the large file is being written, then the whole prefix's processes go.
  for _ in $(seq 600); do [ -e "$product/Big/big.bin" ] && break; sleep 0.05; done
  wineserver -k
  wait "$driver_job"
  journal="$c/windows/JovSetup Jov AudioVision 2.jsj"
  check "[ -e \"$product/Big/big.bin\" ] && [ -e \"$journal\" ]"
  check "[ ! -e \"$product/JovAV.jsi\" ]"
  wineserver -p >/dev/null 2>&1 </dev/null || true
  setup_exe=$second_setup
  install_silent
  expect_lines <<<'exit 0'
  check "[ ! -e \"$journal\" ]"
  check "[ -z \"\$(ls \"$product\" | grep '~')\" ]"
  wine 'C:\windows\JOV_UI.EXE' /quiet "$win_product\\JovAV.jsi" </dev/null >/dev/null 2>&1
  same "$?" 0
  # The uninstaller may still be finishing in a process of its own: its entry goes last.
  for _ in $(seq 100); do
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Jov AudioVision 2' \
      >/dev/null 2>&1 </dev/null || break
    sleep 0.2
  done
  ;;
*) echo "unknown scenario $scenario"; exit 2 ;;
esac
refute 'Installation successfull'
snapshot after
compare_files before after </dev/null
compare_registry before after
