# Without its licence entry the setup reports the generic error on leaving the
# welcome page and ends.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
drive page=welcome press=2001 box=ok exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
box "JovSetup - Jov AudioVision 2" JovSetup encountered an error! Make sure all other programs are closed before re-running the program. If the problem persists, download the setup file again.
exit 1
LINES
refute "page licence"
