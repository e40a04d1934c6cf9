# An unattended install to another drive and group, and its removal through the
# QuietUninstallString, as a deployment tool runs it: /D= takes the rest of the line,
# blanks included; /G= names a group two levels deep.
# Usage: other_drive.sh DRIVER SETUP JOV UNINSTALL_DRIVER
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
uninstall_driver=$4
mkdir -p "$e2e_dir/d"
ln -sfn "$e2e_dir/d" "$WINEPREFIX/dosdevices/d:"
product="$e2e_dir/d/Jov  Audio" win_product='D:\Jov  Audio'
tools="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Jov Tools"
win_tools='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Jov Tools'
before=$(software_registry)

install_silent '"/G=Jov Tools\Audio" /D=D:\Jov  Audio  '
expect_lines <<<'exit 0'
check "[ -f \"$product/JovAV.exe\" ] && [ -f \"$product/Help/ReadMe.txt\" ] && [ -f \"$product/JovAV.jsi\" ]"
check "[ -f \"$tools/Audio/Take the Tour.lnk\" ] && [ -f \"$tools/Audio/Jov Player/Jov Player.lnk\" ]"
check "[ ! -e \"$c/Program Files/Jov AudioVision\" ] && [ ! -e \"$group\" ]"
U='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Jov AudioVision 2'
same "$(reg_value "$U" InstallLocation)" "REG_SZ    $win_product"
same "$(reg_value "$U" DisplayIcon)" "REG_SZ    $win_product\\JovAV.exe"
quiet=$(reg_value "$U" QuietUninstallString)
same "$quiet" "REG_SZ    \"C:\\windows\\JOV_UI.EXE\" /quiet \"$win_product\\JovAV.jsi\""
same "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\JovAV.exe' path)" "REG_SZ    $win_product"
read_log
expect_lines <<LINES
CD="$win_product","c"
WF="$win_product\\JovAV.exe","c"
CD="$win_tools","c"
CD="$win_tools\\Audio","c"
WL="$win_tools\\Audio\\Take the Tour.lnk","f"
LINES

run_uninstall "${quiet#REG_SZ    }"
expect_lines <<<'exit 0'
refute 'box '
check "[ -z \"\$(ls -A \"$e2e_dir/d\")\" ] && [ ! -e \"$tools\" ]"
# What stays in the registry is only what the uninstaller leaves on purpose: the file
# types and the product's own "SeenDemo" value with its keys.
software_registry | grep -Ev '\[Software\\\\(Classes|Jov Labs)(\\\\|\])' >"$e2e_dir/after.reg"
grep -Ev '\[Software\\\\(Classes|Jov Labs)(\\\\|\])' <<<"$before" | diff - "$e2e_dir/after.reg" || { echo "registry differs"; e2e_failed=1; }
