# One setup or uninstaller of a product at a time, end to end under Wine with the demo
# setup, prefix snapshots before and after each round:
#   held      another run holds the product's lock: the silent setup and the quiet
#             uninstaller exit 1618 and change nothing; the wizard says so and waits for
#             Retry, Cancel ends it with 1618
#   offsets   (a product with a large file) the setup started at ten offsets after the
#             quiet uninstaller, and the uninstaller at ten offsets after the setup: each round ends with the
#             product whole or the machine as before, and only exit codes 0 and 1618
#   together  two setups at once, then two uninstallers at once
#   missing   a deleted log: the uninstaller removes nothing, keeps the entry, exits 6
# Usage: e2e_one_at_a_time.sh SETUP_DRIVER SETUP.EXE UNINSTALL_DRIVER HOLD_LOCK MODE
. "$(dirname "$0")/../e2e/e2e_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
e2e_start "$1" "$2"
uninstall_driver=$3 hold_lock=$4 mode=$5
c=$(c_drive)
log="$c/Program Files/Jov AudioVision/JovAV.jsi"
quiet='"C:\windows\JOV_UI.EXE" /quiet "C:\Program Files\Jov AudioVision\JovAV.jsi"'
entry='Jov AudioVision 2'

# A snapshot without what every install writes anew: the digest of its log and the day.
state() {
  snapshot "$1"
  grep -v -e '"InstallLogSHA256"=' -e '"InstallDate"=' "$e2e_dir/$1.reg" >"$e2e_dir/$1.reg.kept"
  mv "$e2e_dir/$1.reg.kept" "$e2e_dir/$1.reg"
}

same_state() {
  cmp -s "$e2e_dir/$1.files" "$e2e_dir/$2.files" && cmp -s "$e2e_dir/$1.reg" "$e2e_dir/$2.reg"
}

install() {
  drive_with /S exit
  expect_lines <<<'exit 0'
}

# The exit code that the driver printed into FILE.
exit_of() { tr -d '\r' <"$1" | sed -n 's/^exit //p'; }

# The product's lock held by another process until release_lock.
hold() {
  rm -f "$c/held"
  wine "$hold_lock" "$entry" 'C:\held' >/dev/null 2>&1 </dev/null &
  holder=$!
  for _ in $(seq 200); do [ -f "$c/held" ] && return; sleep 0.05; done
  echo "the lock holder did not start"; e2e_failed=1
}
release_lock() { rm -f "$c/held"; wait "$holder"; }

state before
install
state installed

case "$mode" in
held)
  hold
  drive_with '/S /LOG=C:\busy.txt' exit
  expect_lines <<<'exit 1618'
  driver_out=$out out="$e2e_dir/busy.txt"
  tr -d '\r' <"$c/busy.txt" >"$out" && rm "$c/busy.txt"
  expect_lines <<'LINES'
Error: another setup or uninstall is running
Exit code: 1618 (another setup or uninstall is running)
LINES
  out=$driver_out
  drive box=retry box=cancel exit
  expect_lines <<'LINES'
box "JovSetup - Jov AudioVision 2" JovSetup cannot go on: another setup or uninstall is running.\r\n\r\nWhen it has finished, click Retry.
box "JovSetup - Jov AudioVision 2" JovSetup cannot go on: another setup or uninstall is running.\r\n\r\nWhen it has finished, click Retry.
exit 1618
LINES
  run_uninstall "$quiet"
  expect_lines <<<'exit 1618'
  release_lock
  state after
  check 'same_state installed after'
  ;;
offsets)
  for order in uninstall-first setup-first; do
    for offset in 0 0.05 0.1 0.2 0.3 0.45 0.6 0.8 1 1.3; do
      if [ "$order" = uninstall-first ]; then
        wine "$uninstall_driver" "$quiet" >"$e2e_dir/u.out" 2>&1 </dev/null &
        other=$!
        sleep "$offset"
        wine "$driver" --timeout 60 --args /S "$setup_exe" exit >"$e2e_dir/s.out" 2>&1 </dev/null
      else
        wine "$driver" --timeout 60 --args /S "$setup_exe" exit >"$e2e_dir/s.out" 2>&1 </dev/null &
        other=$!
        sleep "$offset"
        wine "$uninstall_driver" "$quiet" >"$e2e_dir/u.out" 2>&1 </dev/null
      fi
      wait "$other"
      u=$(exit_of "$e2e_dir/u.out") s=$(exit_of "$e2e_dir/s.out")
      state round
      if same_state round installed; then
        outcome=whole
        check "[ '$s' = 0 ] && { [ '$u' = 0 ] || [ '$u' = 1618 ]; }"
      elif same_state round before; then
        outcome=removed
        check "[ '$u' = 0 ] && { [ '$s' = 0 ] || [ '$s' = 1618 ]; }"
      else
        outcome=broken
        echo "$order $offset: neither whole nor as before (setup $s, uninstaller $u)"
        diff "$e2e_dir/installed.files" "$e2e_dir/round.files" | head -10
        e2e_failed=1
      fi
      echo "$order after ${offset}s: setup $s, uninstaller $u, product $outcome"
      if [ "$outcome" = removed ]; then install; fi  # the next round starts installed
    done
  done
  ;;
together)
  for run in 1 2; do
    wine "$driver" --timeout 60 --args /S "$setup_exe" exit >"$e2e_dir/s$run.out" 2>&1 </dev/null &
    eval "setup$run=\$!"
  done
  wait "$setup1" "$setup2"
  s1=$(exit_of "$e2e_dir/s1.out") s2=$(exit_of "$e2e_dir/s2.out")
  echo "two setups: $s1 and $s2"
  check "[ '$s1' = 0 ] || [ '$s2' = 0 ]"
  check "{ [ '$s1' = 0 ] || [ '$s1' = 1618 ]; } && { [ '$s2' = 0 ] || [ '$s2' = 1618 ]; }"
  state twice
  check 'same_state twice installed'
  for run in 1 2; do
    wine "$uninstall_driver" "$quiet" >"$e2e_dir/u$run.out" 2>&1 </dev/null &
    eval "uninstall$run=\$!"
  done
  wait "$uninstall1" "$uninstall2"
  u1=$(exit_of "$e2e_dir/u1.out") u2=$(exit_of "$e2e_dir/u2.out")
  echo "two uninstallers: $u1 and $u2"
  # The second either found the first running (1618) or came after it, when the log was gone (6).
  check "{ [ '$u1' = 0 ] && [ '$u2' != 0 ]; } || { [ '$u2' = 0 ] && [ '$u1' != 0 ]; }"
  check "[ '$u1$u2' = 01618 ] || [ '$u1$u2' = 16180 ] || [ '$u1$u2' = 06 ] || [ '$u1$u2' = 60 ]"
  state after
  check 'same_state after before'
  ;;
missing)
  rm "$log"
  run_uninstall "$quiet"
  expect_lines <<<'exit 6'
  state after
  compare_files installed after <<<'< ./Program Files/Jov AudioVision/JovAV.jsi'
  compare_registry installed after
  ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
