# Back, Exit Setup, the close command and a double Next: the pages come and go as
# the buttons say, and leaving early installs and starts nothing (exit code 4, cancelled).
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
folder="$(c_drive)/Program Files/Jov AudioVision"

# Back from the licence and from the locations page, then Exit Setup on the licence.
drive page=welcome press=2001 page=licence press=2000 page=welcome press=2001 page=licence \
      press=2001 page=locations press=2000 page=licence press=2012 exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
page licence "JovSetup - Jov AudioVision 2"
page welcome "JovSetup - Jov AudioVision 2"
page licence "JovSetup - Jov AudioVision 2"
page locations "JovSetup - Jov AudioVision 2"
page licence "JovSetup - Jov AudioVision 2"
exit 4
LINES

# Two quick presses of Next advance one page: the second arrives during the slide.
drive page=welcome press=2001 press=2001 page=licence sleep=1500 page=licence close exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
page licence "JovSetup - Jov AudioVision 2"
page licence "JovSetup - Jov AudioVision 2"
exit 4
LINES
refute "page locations"

# Keys go to the page first: Enter presses its default button.
drive page=welcome key=13 page=licence key=13 page=locations close exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
page licence "JovSetup - Jov AudioVision 2"
page locations "JovSetup - Jov AudioVision 2"
exit 4
LINES

# Exit Setup on the welcome page, and the close command of the locations page.
drive page=welcome press=2000 exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
exit 4
LINES
drive page=welcome press=2001 page=licence press=2001 page=locations close exit
expect_lines <<'LINES'
page locations "JovSetup - Jov AudioVision 2"
exit 4
LINES
check "[ ! -e \"$folder\" ]"
