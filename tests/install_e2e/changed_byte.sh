# One changed byte in the archive: the integrity check reports the corrupt setup file
# before any file is written, and the wizard ends.
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
walk_to_progress box=ok exit
expect_lines <<'LINES'
box "JovSetup - Jov AudioVision 2" This setup file is corrupt! Please download the file again before re-running it.
exit 3
LINES
check "[ ! -e \"$product\" ]"
