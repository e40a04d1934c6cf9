# The close command sent to the background window counts as the close of the page
# shown: it leaves from the welcome page, and it is ignored while the files are
# copied and while "Found Newer File!" waits for an answer; the install then
# completes. A newer JovAV.exe on disk holds the copy at its first file.
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
drive page=welcome closebg exit
expect_lines <<<"exit 4"
check "[ ! -e \"$product\" ]"

mkdir -p "$product"
echo "a newer main program" >"$product/JovAV.exe"
touch -d '+1 day' "$product/JovAV.exe"
install_all page=newer closebg sleep=500 count page=newer press=2000 \
            page=progress closebg sleep=500 count twice=2000 box=no count
expect_lines <<'LINES'
page newer "Found Newer File!"
dialogs 2
page progress "JovSetup - Jov AudioVision 2"
dialogs 1
box "JovSetup - Jov AudioVision 2" JovSetup is busy installing files. It is far better to let it finish, then remove the application with Add/Remove Programs rather than abort it now. Do you really wish to abort this process?
dialogs 1
enabled 2001
page finish "JovSetup - Jov AudioVision 2"
exit 0
LINES
check "! grep -q 'a newer main program' \"$product/JovAV.exe\""
check "[ \$(ls \"$product/Many\" | wc -l) = 1500 ]"
read_log
check "grep -qF 'Many\\file1500.txt' \"$out\""
