# A setup whose payload cannot be used stops at start-up with "JovSetup failed!" and
# exit code 3, with the REASON on a line of its own when the script names one.
# Usage: startup_failure.sh DRIVER SETUP CAPTION [REASON]
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
drive box=ok exit
expect_lines <<LINES
box "$3" JovSetup failed!${4:+\\r\\n$4}
exit 3
LINES
refute "page "
