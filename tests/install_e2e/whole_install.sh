# A whole install of the demo product, unattended: files with their times, folders,
# shortcuts, registry, the uninstaller and the install log.
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
sources=$4  # the demo's generated manifest, for the sources and their times
epoch=$5    # the build packs no file dated later than this (empty: no limit)
install_date=$(date +%Y%m%d)  # the local day; the install may run into the next
install_silent
expect_lines <<<'exit 0'

# Every file of the copy stage is there with its source's content and time.
while read -r kind stage name eq source; do
  [ "$kind" = file ] && [ "$stage" = 10 ] || continue
  path="$product/${name//\\//}"
  check "cmp -s \"$source\" \"$path\""
  want=$(stat -c %Y "$source")
  [ -n "$epoch" ] && [ "$want" -gt "$epoch" ] && want=$epoch
  same "$(stat -c %Y "$path")" "$want"
done <"$sources"
for d in Albums Help Samples Skins/Classic Templates; do check "[ -d \"$product/$d\" ]"; done
for l in "Jov AudioVision" "Take the Tour" "Jov Player/Jov Player" "Jov Player/Surf Jov Files" "Jov Studio" "Read Me"; do
  check "[ -f \"$group/$l.lnk\" ]"
done
check "[ -f \"$desktop/Jov AudioVision.lnk\" ] && [ -f \"$desktop/Jov Playlist Templates.lnk\" ]"
# The show command of a shortcut sits at byte 60.
same "$(od -An -tu4 -j60 -N4 "$group/Take the Tour.lnk" | tr -d ' ')" 5
check "[ -f \"$c/windows/JOV_UI.EXE\" ]"

U='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Jov AudioVision 2'
A='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\JovAV.exe'
same "$(reg_value "$U" DisplayName)" 'REG_SZ    Jov AudioVision 2 2.0.117'
same "$(reg_value "$U" UninstallString)" "REG_SZ    \"C:\\windows\\JOV_UI.EXE\" \"$win_product\\JovAV.jsi\""
# What Windows' Programs list reads, each with its type. EstimatedSize is the copy
# stage's bytes in kilobytes, rounded up (the stand-in programs' sizes follow the build).
stage_bytes=0
while read -r kind stage name eq source; do
  [ "$kind" = file ] && [ "$stage" = 10 ] && stage_bytes=$((stage_bytes + $(stat -c %s "$source")))
done <"$sources"
[ "$(reg_value "$U" InstallDate)" = "REG_SZ    $install_date" ] || install_date=$(date +%Y%m%d)
estimated=$(printf '0x%x' $(((stage_bytes + 1023) / 1024)))
while IFS='|' read -r name value; do
  same "$name $(reg_value "$U" "$name")" "$name $value"
done <<VALUES
DisplayVersion|REG_SZ    2.0.117
Publisher|REG_SZ    Jov Labs
DisplayIcon|REG_SZ    $win_product\JovAV.exe
InstallLocation|REG_SZ    $win_product
InstallDate|REG_SZ    $install_date
URLInfoAbout|REG_SZ    http://www.jovlabs.example
QuietUninstallString|REG_SZ    "C:\windows\JOV_UI.EXE" /quiet "$win_product\JovAV.jsi"
EstimatedSize|REG_DWORD    $estimated
NoModify|REG_DWORD    0x1
NoRepair|REG_DWORD    0x1
VALUES
same "$(reg_default "$A")" "REG_SZ    $win_product\\JovAV.exe"
same "$(reg_value "$A" path)" "REG_SZ    $win_product"
same "$(reg_value 'HKLM\Software\Jov Labs\Jov AudioVision 2' SeenDemo)" 'REG_BINARY    00000000'
same "$(reg_default 'HKCR\.jov')" 'REG_SZ    JovMedia'
same "$(reg_default 'HKCR\JovMedia\shell')" 'REG_SZ    Play'
check "wine reg query 'HKLM\Software\Jov Labs\Jov AudioVision 2\2.0.117' >/dev/null 2>&1"

read_log
same "$(head -n 1 "$out")" 'JovSetupInstallLog="1","0"'
check "grep -qx 'Datestamp=\"[0-3][0-9] [A-Z][a-z][a-z] 20[0-9][0-9] [0-9:]*\"' \"$out\""
# Every record of the files, shortcuts and registration in order (the Datestamp varies
# and is checked above); of the file types a sample; nothing else.
P=$win_product G=$win_group D=$win_desktop
K='HKLM\Software\Microsoft\Windows\CurrentVersion'
expect_lines <<LINES
Name="Jov AudioVision 2"
Version="2.0.117"
CD="$P","c"
CD="$P\\Albums","c"
CD="$P\\Help","c"
CD="$P\\Samples","c"
CD="$P\\Skins","c"
CD="$P\\Skins\\Classic","c"
CD="$P\\Templates","c"
CD="$P","e"
WF="$P\\JovAV.exe","c"
WF="$P\\JovPlay.exe","c"
WF="$P\\JovStud.exe","c"
CD="$P\\Help","e"
WF="$P\\Help\\ReadMe.txt","c"
WF="$P\\Help\\Shortcuts.txt","c"
CD="$P\\Templates","e"
WF="$P\\Templates\\Party.jpl","c"
WF="$P\\Templates\\Lounge.jpl","c"
CD="$P\\Skins\\Classic","e"
WF="$P\\Skins\\Classic\\skin.ini","c"
CD="$P\\Samples","e"
WF="$P\\Samples\\notes.txt","c"
CD="$G","c"
WL="$G\\Jov AudioVision.lnk","f"
WL="$G\\Take the Tour.lnk","f"
CD="$G\\Jov Player","c"
WL="$G\\Jov Player\\Jov Player.lnk","f"
WL="$G\\Jov Player\\Surf Jov Files.lnk","f"
CD="$G","e"
WL="$G\\Jov Studio.lnk","f"
WL="$G\\Read Me.lnk","f"
CD="$D","e"
WL="$D\\Jov AudioVision.lnk","f"
WL="$D\\Jov Playlist Templates.lnk","f"
CK="HKLM\\Software\\Jov Labs","c"
CK="HKLM\\Software\\Jov Labs\\Jov AudioVision 2","c"
CK="HKLM\\Software\\Jov Labs\\Jov AudioVision 2\\2.0.117","c"
CK="$K\\App Paths\\JovAV.exe","c"
WU="$K\\App Paths\\JovAV.exe","c"
WV="$K\\App Paths\\JovAV.exe\\path","c"
CK="$K\\Uninstall\\Jov AudioVision 2","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\DisplayName","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\UninstallString","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\DisplayVersion","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\Publisher","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\DisplayIcon","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\InstallLocation","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\InstallDate","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\URLInfoAbout","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\QuietUninstallString","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\EstimatedSize","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\NoModify","c"
WV="$K\\Uninstall\\Jov AudioVision 2\\NoRepair","c"
CK="HKCR\\.jov","c"
WU="HKCR\\.jov","c"
WV="HKCR\\.jov\\ShellNew\\NullFile","c"
CK="HKCR\\JovMedia","c"
WU="HKCR\\JovMedia\\shell\\open\\command","c"
WU="HKCR\\JovMedia\\shell","c"
CK="HKCR\\Directory\\shell\\JovMedia.Surf","c"
WU="HKCR\\JovMedia","o"
CK="HKCR\\JovMedia\\shell\\Play with Jov AudioVision 2\\command","c"
CK="HKCR\\.jtm","c"
WU="HKCR\\Jov_JSH\\shell\\Edit\\command","c"
CK="HKCR\\JovMediaShellEx","c"
WU="HKCR\\.wav","c"
WU="HKCR\\.mp3","c"
CK="HKLM\\Software\\Jov Labs\\Jov AudioVision 2","e"
WV="HKLM\\Software\\Jov Labs\\Jov AudioVision 2\\SeenDemo","c"
LINES
# The file types and "SeenDemo" follow the registration: every key and value they add.
same "$(wc -l <"$out")" 176
refute 'JOV_UI'
