# Abort while the files are copied: the worker stops at its next poll, takes back what
# it made (the files copied so far, the folders, the newer JovAV.exe it had replaced),
# writes no install log, and the wizard ends. A newer JovAV.exe on disk
# holds the copy at its first file until the driver answers, so that Abort comes while
# the 1500 small files that follow are still being copied.
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
mkdir -p "$product"
echo "a newer main program" >"$product/JovAV.exe"
touch -d '+1 day' "$product/JovAV.exe"
newer_time=$(stat -c %Y "$product/JovAV.exe")
walk_to_progress page=newer press=2000 page=progress press=2000 box=yes exit
expect_lines <<'LINES'
page newer "Found Newer File!"
page progress "JovSetup - Jov AudioVision 2"
  [2005] Setup is now installing Jov AudioVision 2 on to your computer...
  [2000] Abort
box "JovSetup - Jov AudioVision 2" JovSetup is busy installing files. It is far better to let it finish, then remove the application with Add/Remove Programs rather than abort it now. Do you really wish to abort this process?
exit 4
LINES
refute 'Installation successfull'
# The replaced file is back with its time; nothing else is left in the folder.
check "grep -qx 'a newer main program' \"$product/JovAV.exe\""
same "$(stat -c %Y "$product/JovAV.exe")" "$newer_time"
same "$(ls -A "$product")" JovAV.exe
check "[ ! -e \"$group\" ]"
