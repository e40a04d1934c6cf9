# Version 2 over version 1 of the product (V1 has Old\Dropped.txt and the shortcut
# "Old Tour" that V2 no longer has; V2 adds Added.txt), each run against a snapshot of
# the prefix taken before version 1.
# Usage: upgrade.sh DRIVER V1_SETUP JOV SCENARIO V2_SETUP UNINSTALL_DRIVER [POINT]
#   same_folder   v1, v2 into the same folder, uninstall: what v2 dropped goes with the
#                 upgrade, the rest with the uninstall, the prefix is as before
#   other_folder  v1, v2 with /D= elsewhere: the first copy goes, the uninstall of the
#                 second leaves the prefix as before
#   other_folder_killed POINT
#                 v1, then v2 with /D= elsewhere killed when its journal first names
#                 POINT (copy: a file of the new folder; entry: a value of the Uninstall
#                 entry; aside: an old file set aside);
#                 v2 again: the first copy goes whole, nothing set aside stays, and the
#                 uninstall of the second leaves the prefix as before
#   proposed      v1 with /D= elsewhere: v2's wizard proposes that folder, and v2 /S
#                 without /D= installs there
#   downgrade     v2, then v1: refused (1638) in /S and when the wizard's question is
#                 answered No, nothing written; /ALLOWDOWNGRADE installs it
. "$(dirname "$0")/install_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
install_start "$1" "$2" "$3"
scenario=$4 v1=$2 v2=$5 uninstall_driver=$6 point=${7:-}

# Every file and shortcut the log names is there, and nothing set aside stays.
log_is_true() {
  read_log
  local kind path missing=0
  while IFS= read -r line; do
    kind=${line%%=*}; path=${line#*=\"}; path=${path%%\"*}
    case $kind in WF|WL) ;; *) continue ;; esac
    unix="$c/${path#C:\\}"; unix=${unix//\\//}
    [ -e "$unix" ] || { echo "the log names what is not there: $path"; missing=1; }
  done <"$out"
  [ $missing = 0 ] || e2e_failed=1
  check "[ -z \"\$(find \"$product\" \"$group\" -name '*.~*' 2>/dev/null)\" ]"
}

case $scenario in
same_folder)
  snapshot before
  silent "$v1"
  expect_lines <<<'exit 0'
  check "[ -f \"$product/Old/Dropped.txt\" ] && [ -f \"$group/Old Tour.lnk\" ]"
  silent "$v2"
  expect_lines <<<'exit 0'
  account_has 'Earlier installation: what this version no longer installs was removed'
  check "[ ! -e \"$product/Old\" ] && [ ! -e \"$group/Old Tour.lnk\" ] && [ -f \"$product/Added.txt\" ]"
  log_is_true
  refute 'Dropped'
  refute 'Old Tour'
  uninstall
  ;;
other_folder)
  snapshot before
  silent "$v1"
  expect_lines <<<'exit 0'
  silent "$v2" '/D=C:\Other\Jov'
  expect_lines <<<'exit 0'
  account_has "Earlier installation: its copy in $win_product\\ was removed"
  check "[ ! -e \"$product\" ] && [ -f \"$c/Other/Jov/Added.txt\" ] && [ ! -e \"$group/Old Tour.lnk\" ]"
  same "$(reg_value "$U" InstallLocation)" 'REG_SZ    C:\Other\Jov'
  product="$c/Other/Jov"
  "$jov_tool" log "$product/JovAV.jsi" >"$e2e_dir/log" || e2e_failed=1
  out="$e2e_dir/log"
  refute 'Program Files\Jov AudioVision'
  uninstall
  ;;
other_folder_killed)
  case $point in
    copy) pattern='^F.C:.Program Files.Jov Moved.' ;;
    entry) pattern='^V.HKLM.Software.Microsoft.Windows.CurrentVersion.Uninstall.Jov AudioVision 2.Display' ;;
    aside) pattern='^A.C:.Program Files.Jov AudioVision.' ;;
    *) echo "unknown kill point $point"; exit 2 ;;
  esac
  snapshot before
  silent "$v1"
  expect_lines <<<'exit 0'
  journal="$c/windows/JovSetup Jov AudioVision 2.jsj"
  # The driver of the killed run goes with it: its own output is of no interest.
  wine "$driver" --timeout 60 --args '/S /D=C:\Program Files\Jov Moved' "$v2" exit >/dev/null 2>&1 </dev/null &
  driver_job=$!
  for _ in $(seq 4000); do grep -qaE "$pattern" "$journal" 2>/dev/null && break; sleep 0.005; done
  wineserver -k
  wait "$driver_job"
  [ -e "$journal" ] || echo "note: the run had finished before the kill"
  wineserver -p >/dev/null 2>&1 </dev/null || true
  silent "$v2" '/D=C:\Program Files\Jov Moved'
  expect_lines <<<'exit 0'
  check "[ ! -e \"$product\" ] && [ -f \"$c/Program Files/Jov Moved/Added.txt\" ] && [ ! -e \"$journal\" ]"
  same "$(reg_value "$U" InstallLocation)" 'REG_SZ    C:\Program Files\Jov Moved'
  product="$c/Program Files/Jov Moved"
  log_is_true
  uninstall
  ;;
proposed)
  silent "$v1" '/D=C:\Elsewhere\Jov'
  expect_lines <<<'exit 0'
  setup_exe=$v2
  drive page=welcome press=2001 page=licence press=2001 page=locations close exit
  expect_lines <<<'  [2003] C:\Elsewhere\Jov'
  silent "$v2"
  expect_lines <<<'exit 0'
  check "[ -f \"$c/Elsewhere/Jov/Added.txt\" ] && [ ! -e \"$product\" ]"
  ;;
downgrade)
  silent "$v2"
  expect_lines <<<'exit 0'
  snapshot before
  silent "$v1"
  expect_lines <<<'exit 1638'
  account_has 'Refused: Jov AudioVision 2 version 2.0.118 is installed, which is newer than version 2.0.117 of this setup.'
  account_has 'Exit code: 1638 (a newer version is installed)'
  setup_exe=$v1
  drive box=no exit
  expect_lines <<'LINES'
box "JovSetup - Jov AudioVision 2" Jov AudioVision 2 version 2.0.118 is installed, which is newer than version 2.0.117 of this setup.\r\n\r\nDo you want to replace it with this older version?
exit 1638
LINES
  snapshot after
  compare_files before after </dev/null
  compare_registry before after
  silent "$v1" /ALLOWDOWNGRADE
  expect_lines <<<'exit 0'
  same "$(reg_value "$U" DisplayVersion)" 'REG_SZ    2.0.117'
  ;;
*) echo "unknown scenario $scenario"; exit 2 ;;
esac
case $scenario in same_folder | other_folder | other_folder_killed)
  # The uninstaller may still be finishing in a process of its own: its entry goes last.
  for _ in $(seq 100); do wine reg query "$U" >/dev/null 2>&1 </dev/null || break; sleep 0.2; done
  snapshot after
  compare_files before after </dev/null
  compare_registry before after
  ;;
esac
