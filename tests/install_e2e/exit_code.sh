# The exit code of an unattended install (setup.exe /S /LOG=account) from a real cause
# each, and what the account says; nothing is shown. Usage: exit_code.sh DRIVER SETUP
# JOV CAUSE [HOLDER], CAUSE one of:
#   version     Windows 98: refused by the system checks (5)
#   corrupt     a changed byte in the archive: the integrity check fails (3)
#   unusable    a payload that cannot be opened: start-up fails (3)
#   full_drive  /D= on a drive too small for the product: refused (5)
#   locked      a file of the product held open without sharing by a running program:
#               its new content waits beside it for the restart (3010)
#   usage       an unknown argument (2), shown in a box only without /S
#   running     the main program runs while the same version is installed again: its
#               old image goes when Windows restarts, nothing set aside stays (3010)
#   long_path   a /D= below which the product's paths would pass 255 characters (2),
#               refused before anything is written
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
cause=$4 holder=${5:-}
account="$e2e_dir/account.txt"
win_account="Z:${account//\//\\}"
silent_run() { install_silent "/LOG=$win_account${1:+ $1}"; }

# The account's lines, without the first (its title) and the product's identity.
account_is() {
  tail -n +4 "$account" | tr -d '\r' >"$e2e_dir/account.got"
  if ! diff - "$e2e_dir/account.got"; then echo "the account differs as above"; e2e_failed=1; fi
}

case $cause in
version)
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$setup_exe")" /v Version /d win98 /f >/dev/null 2>&1
  silent_run
  expect_lines <<<'exit 5'
  # Windows 98 has no all-users Start menu: the group is the user's own.
  account_is <<ACCOUNT
Installation folder: $win_product\\
Start menu group: C:\\users\\$(whoami)\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Jov AudioVision\\
Refused: Unfortunately this version of Jov AudioVision 2 is not compatible with the version of Windows you are running. You will not be able to install the program. Please check our website at www.jovlabs.example for information regarding possible other versions.
Exit code: 5 (refused by the system checks)
ACCOUNT
  ;;
corrupt)
  silent_run
  expect_lines <<<'exit 3'
  account_is <<ACCOUNT
Installation folder: $win_product\\
Start menu group: $win_group\\
Error: This setup file is corrupt! Please download the file again before re-running it.
Integrity check: setup file corrupt
Rollback: the changes of this run were undone
Exit code: 3 (the setup file is corrupt or unusable)
ACCOUNT
  ;;
unusable)
  silent_run
  expect_lines <<<'exit 3'
  same "$(tr -d '\r' <"$account")" "JovSetup silent install
Error: JovSetup failed!
Exit code: 3 (the setup file is corrupt or unusable)"
  ;;
full_drive)
  small_drive_e
  silent_run '/D=E:\Jov'
  expect_lines <<<'exit 5'
  account_is <<ACCOUNT
Installation folder: E:\\Jov\\
Start menu group: $win_group\\
Refused: You do not have sufficient disk space on drive E:\\ to install Jov AudioVision 2. You will need to free up some space before you will be able to perform this installation.
Exit code: 5 (refused by the system checks)
ACCOUNT
  check "[ -z \"\$(ls -A \"$small\")\" ]"
  ;;
locked)
  install_silent
  expect_lines <<<'exit 0'
  cp -a "$product" "$e2e_dir/first"
  marker="$e2e_dir/held"
  wine "$holder" "$win_product\\JovPlay.exe" "Z:${marker//\//\\}" >/dev/null 2>&1 </dev/null &
  holder_job=$!
  for _ in $(seq 100); do [ -e "$marker" ] && break; sleep 0.1; done
  check "[ -e \"$marker\" ]"
  silent_run
  expect_lines <<<'exit 3010'
  rm -f "$marker"; wait "$holder_job"
  tail -n 4 "$account" | tr -d '\r' >"$e2e_dir/account.end"
  same "$(cat "$e2e_dir/account.end")" "Writing the install log: done
Restart: files that were in use are replaced or removed when Windows restarts
Install log: $win_product\\JovAV.jsi
Exit code: 3010 (installed; a restart completes it)"
  # Until then the old file stays as it was, and the new one waits beside it.
  check "cmp -s \"$e2e_dir/first/JovPlay.exe\" \"$product/JovPlay.exe\""
  check "cmp -s \"$e2e_dir/first/JovPlay.exe\" \"$product/JovPlay.exe.~j0\""
  ;;
running)
  install_silent
  expect_lines <<<'exit 0'
  rm -f "$product/JovAV-command-line.txt"
  wine "$win_product\\JovAV.exe" >/dev/null 2>&1 </dev/null &
  program_job=$!
  for _ in $(seq 100); do [ -e "$product/JovAV-command-line.txt" ] && break; sleep 0.1; done
  silent_run
  expect_lines <<<'exit 3010'
  tail -n 3 "$account" | tr -d '\r' >"$e2e_dir/account.end"
  same "$(head -n 1 "$e2e_dir/account.end")" 'Restart: files that were in use are replaced or removed when Windows restarts'
  same "$(tail -n 1 "$e2e_dir/account.end")" 'Exit code: 3010 (installed; a restart completes it)'
  pending=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')
  check "grep -qF 'JovAV.exe.~k' <<<\"\$pending\""
  kill "$program_job" 2>/dev/null; wineserver -k; wait "$program_job" 2>/dev/null
  ;;
long_path)
  folder="C:\\$(printf 'x%.0s' $(seq 120))\\$(printf 'y%.0s' $(seq 110))"
  before=$(cd "$c" && find . -path ./windows -prune -o -print | sort)
  silent_run "/D=$folder"
  expect_lines <<<'exit 2'
  account_is <<ACCOUNT
Command line: the installation folder is too long: its files would have paths of 257 characters, more than 255
Exit code: 2 (wrong command line)
ACCOUNT
  same "$(cd "$c" && find . -path ./windows -prune -o -print | sort)" "$before"
  ;;
usage)
  silent_run /X
  expect_lines <<<'exit 2'
  same "$(tr -d '\r' <"$account")" "JovSetup silent install
Error: The command line is wrong: an unknown argument.
Exit code: 2 (wrong command line)"
  # An account that cannot be written is a wrong command line too, with nothing to say it.
  install_silent '/LOG=Z:\no\such\folder\account.txt'
  expect_lines <<<'exit 2'
  # Without /S the mistake is shown.
  drive_with /G=Jov box=ok exit
  expect_lines <<'LINES'
box "JovSetup" Usage: setup.exe [/S [/G=group] [/LOG=file] [/D=folder]]\r\n\r\nThe command line is wrong: /G=, /LOG= or /D= without /S.\r\n\r\nWithout arguments the setup shows its wizard. /S installs without asking: /G= names the Start menu group, /LOG= a file for an account of the run, and /D=, which comes last, the installation folder with its drive letter.
exit 2
LINES
  ;;
*) echo "unknown cause $cause"; exit 2 ;;
esac
refute 'box "JovSetup - '
refute 'page '
case $cause in locked | running) ;; *) check "[ ! -e \"$product\" ]" ;; esac
