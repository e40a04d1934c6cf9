# The Abort question left open for longer than the whole copy takes: the copy waits
# behind it. Yes then undoes the run (nothing of the product is left); No lets the
# copy go on to a complete install.
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
question='box "JovSetup - Jov AudioVision 2" JovSetup is busy installing files. It is far better to let it finish, then remove the application with Add/Remove Programs rather than abort it now. Do you really wish to abort this process?'

# The 1500 small files take about two seconds: the question stays open for eight.
walk_to_progress file="$product/Many" press=2000 sleep=8000 box=yes exit
expect_lines <<LINES
page progress "JovSetup - Jov AudioVision 2"
$question
exit 4
LINES
refute 'Installation successfull'
check "[ ! -e \"$product\" ]"
check "[ ! -e \"$group\" ]"

walk_to_progress file="$product/Many" press=2000 sleep=8000 box=no \
  page=progress done=2001 page=progress press=2001 page=finish press=2018 press=1 exit
expect_lines <<LINES
$question
page finish "JovSetup - Jov AudioVision 2"
exit 0
LINES
check "[ \$(ls \"$product/Many\" | wc -l) = 1500 ]"
check "[ -f \"$product/JovAV.jsi\" ]"
