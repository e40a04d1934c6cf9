# Every button of every page clicked twice back to back, as automation tools post
# clicks: each pair acts once, the setup shows one page at a time (or one page and
# the box or browser the first click opened), and one worker installs, so the
# install log names every file once. Finish goes with its box cleared, so that no
# started program writes into the folder afterwards.
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
drive page=welcome twice=2001 page=licence count twice=2000 page=welcome count \
      twice=2001 page=licence count twice=2001 page=locations count \
      twice=2000 page=licence count twice=2001 page=locations count \
      twice=2012 page=browser count twice=2 page=locations count \
      twice=2014 page=browser count twice=1 page=locations count \
      twice=2001 page=progress count done=2001 page=progress twice=2001 page=finish count \
      press=2018 twice=1 exit
expect_lines <<'LINES'
page licence "JovSetup - Jov AudioVision 2"
dialogs 1
page welcome "JovSetup - Jov AudioVision 2"
dialogs 1
page licence "JovSetup - Jov AudioVision 2"
dialogs 1
page locations "JovSetup - Jov AudioVision 2"
dialogs 1
page licence "JovSetup - Jov AudioVision 2"
dialogs 1
page locations "JovSetup - Jov AudioVision 2"
dialogs 1
page browser "Choose installation folder"
dialogs 2
page locations "JovSetup - Jov AudioVision 2"
dialogs 1
page browser "Choose start menu group"
dialogs 2
page locations "JovSetup - Jov AudioVision 2"
dialogs 1
page progress "JovSetup - Jov AudioVision 2"
dialogs 1
page finish "JovSetup - Jov AudioVision 2"
dialogs 1
exit 0
LINES
refute "dialogs 0"
read_log
check "[ -s \"$out\" ]"
duplicates=$(sort "$out" | uniq -d)
same "$duplicates" ""
check "grep -qF 'JovAV.exe\",\"c\"' \"$out\""

# The leaving buttons, twice: the setup ends once, cancelled, with nothing installed.
rm -rf "$product"
drive page=welcome twice=2000 exit
expect_lines <<<"exit 4"
drive page=welcome press=2001 page=licence twice=2012 exit
expect_lines <<<"exit 4"
check "[ ! -e \"$product\" ]"
