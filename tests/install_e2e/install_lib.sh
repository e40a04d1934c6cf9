# Sourced by the install scenarios: the wizard's e2e helpers plus the install steps.
#   install_start DRIVER SETUP JOV   fresh prefix (see e2e_start); JOV is the host tool
#   walk_to_progress [STEPS...]      welcome, licence, locations, Begin Installing, then STEPS
#   install_all                      a whole successful install, up to the finish page
#   install_silent [ARGS]            setup.exe /S ARGS; the driver prints "exit CODE"
#   read_log                         the install log's records (jov log) become $out
#   silent SETUP [ARGS]              SETUP /S /LOG=$account ARGS; account_has LINE checks
#                                    that the account holds LINE
#   uninstall                        the quiet uninstall the entry $U names, exit 0
#   product, group, desktop          where the demo product installs (Unix paths)
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"

install_start() {
  e2e_start "$1" "$2"
  jov_tool=$3
  c=$(c_drive)
  product="$c/Program Files/Jov AudioVision"
  group="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Jov AudioVision"
  desktop="$c/users/Public/Desktop"
  win_product='C:\Program Files\Jov AudioVision'
  win_group='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Jov AudioVision'
  win_desktop='C:\users\Public\Desktop'
  account="$e2e_dir/account.txt"
  win_account="Z:${account//\//\\}"
  U='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Jov AudioVision 2'
}

walk_to_progress() {
  drive page=welcome press=2001 page=licence press=2001 page=locations press=2001 page=progress "$@"
}

install_all() {
  walk_to_progress "$@" page=progress done=2001 page=progress press=2001 page=finish press=2018 press=1 exit
}

install_silent() {
  drive_with "/S${1:+ $1}" exit
}

silent() {  # SETUP ARGS...
  setup_exe=$1; shift
  install_silent "/LOG=$win_account${1:+ $*}"
}
account_has() {
  grep -qxF -- "$1" <(tr -d '\r' <"$account") || { echo "the account lacks: $1"; cat "$account"; e2e_failed=1; }
}

uninstall() {
  local quiet; quiet=$(reg_value "$U" QuietUninstallString)
  run_uninstall "${quiet#REG_SZ    }"
  expect_lines <<<'exit 0'
}

# The install log's records through `jov log`, made the output that checks look at.
read_log() {
  "$jov_tool" log "$product/JovAV.jsi" >"$e2e_dir/log" || { echo "jov log failed"; e2e_failed=1; }
  out="$e2e_dir/log"
}

# The registry value NAME of KEY as `wine reg` prints it (type and data), or nothing.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^    $2    //p"
}
reg_default() {
  wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^    (Default)    //p'
}

# Fails the scenario when the two texts differ, showing both.
same() {
  if [ "$1" != "$2" ]; then
    printf 'differs:\n  got  %s\n  want %s\n' "$1" "$2"
    e2e_failed=1
  fi
}
