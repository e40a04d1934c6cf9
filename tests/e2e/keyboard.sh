# The wizard by keyboard alone: Tab goes through each page's controls in reading
# order, Enter presses the default button or the focused one, Space the check box,
# Escape leaves, on every page and in the licence text too, where no other key
# ends the setup. The
# browser opens with the folder the product goes into selected and the focus shown;
# the arrows choose a folder, Space the one under the focus, Enter opens it, Alt+Up
# and Backspace go up a level (on the buttons too), Enter with no folder selected is OK and Escape Cancel.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
folder="$(c_drive)/Program Files/Jov AudioVision"

licence_keys=()
for key in 32 34 35 40 65; do  # Space, Page Down, End, Down, A
  licence_keys+=(key=$key sleep=300 count focus=2003)
done
drive page=welcome focus=2001 key=9 focus=2000 key=9 focus=2001 key=13 \
      page=licence focus=2003 "${licence_keys[@]}" \
      key=9 focus=2000 key=9 focus=2001 key=9 focus=2012 key=9 focus=2003 key=13 \
      page=locations focus=2001 key=9 focus=2003 key=9 focus=2012 key=13 \
      page=browser focus=2016 list key=13 sleep=300 page=browser list key=40 sleep=300 page=browser list \
      key=alt+38 sleep=300 page=browser list key=9 sleep=300 key=8 sleep=300 page=browser list key=27 alone \
      page=locations press=2012 page=browser focus=2016 key=13 sleep=300 key=32 sleep=300 key=13 sleep=300 \
      page=browser list key=13 alone page=locations key=27 exit
licence_lines=$(for key in 32 34 35 40 65; do printf 'dialogs 1\nfocus 2003\n'; done)
expect_lines <<LINES
page welcome "JovSetup - Jov AudioVision 2"
focus 2001
focus 2000
focus 2001
page licence "JovSetup - Jov AudioVision 2"
focus 2003
$licence_lines
focus 2000
focus 2001
focus 2012
focus 2003
page locations "JovSetup - Jov AudioVision 2"
focus 2001
focus 2003
focus 2012
page browser "Choose installation folder"
focus 2016
list 4
  Program Files (selected)
page browser "Choose installation folder"
  [2003] C:\\Program Files
list 4
  Common Files (focused)
  Internet Explorer
page browser "Choose installation folder"
  [2003] C:\\Program Files\\Internet Explorer
list 4
  Common Files
  Internet Explorer (selected)
page browser "Choose installation folder"
  [2003] C:
list 4
  Program Files (focused)
page browser "Choose installation folder"
  [2003] 
list 2
  C: (focused)
alone
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\\Program Files\\Jov AudioVision
page browser "Choose installation folder"
  [2003] C:\\Program Files\\Common Files
list 2
  Microsoft Shared (focused)
  System
alone
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\\Program Files\\Common Files\\Jov AudioVision
exit 4
LINES
refute "focus hidden"

# Escape leaves from each page, the licence text among them, and only there.
for walk in "page=welcome focus=2001" "page=welcome key=13 page=licence focus=2003" \
            "page=welcome key=13 page=licence key=13 page=locations focus=2001"; do
  drive $walk key=27 exit
  expect_lines <<'LINES'
exit 4
LINES
done

# One Tab and Enter from the licence text go back; they do not leave.
drive page=welcome key=13 page=licence focus=2003 key=9 focus=2000 key=13 page=welcome close exit
expect_lines <<'LINES'
focus 2000
page welcome "JovSetup - Jov AudioVision 2"
exit 4
LINES

# Enter through to the installation, Space clears the check box, Enter is Finish:
# the product is installed and not started.
drive page=welcome key=13 page=licence key=13 page=locations key=13 page=progress done=2001 \
      page=progress focus=2001 key=13 page=finish focus=2018 key=32 key=13 exit
expect_lines <<'LINES'
page finish "JovSetup - Jov AudioVision 2"
  [2018] Start Jov AudioVision 2 (checked)
focus 2018
exit 0
LINES
check "[ -f \"$folder/JovAV.jsi\" ]"
check "[ ! -e \"$folder/JovAV-command-line.txt\" ]"
