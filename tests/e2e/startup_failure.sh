# A setup whose payload cannot be used stops at start-up with "JovSetup failed!" and
# exit code 3.
# Usage: startup_failure.sh DRIVER SETUP CAPTION
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
drive box=ok exit
expect_lines <<LINES
box "$3" JovSetup failed!
exit 3
LINES
refute "page "
