# Finish with its box cleared ends the setup without starting the main program.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
drive page=welcome press=2001 page=licence press=2001 page=locations press=2001 \
      page=progress done=2001 press=2001 page=finish press=2018 page=finish press=1 exit
expect_lines <<'LINES'
page finish "JovSetup - Jov AudioVision 2"
  [2018] Start Jov AudioVision 2 (checked)
page finish "JovSetup - Jov AudioVision 2"
  [2018] Start Jov AudioVision 2
exit 0
LINES
folder="$(c_drive)/Program Files/Jov AudioVision"
check "[ -f \"$folder/JovAV.exe\" ]"
sleep 2
check "[ ! -e \"$folder/JovAV-command-line.txt\" ]"
