# A product name with "&" in it is drawn as it is on every page and on the finish
# page's check box: no character of it becomes an underlined access key. A newer
# main program on disk holds the copy, so that the progress page's text can be read.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
folder="$(c_drive)/Program Files/Jov AudioVision"
mkdir -p "$folder"
echo "a newer main program" >"$folder/JovAV.exe"
touch -d '+1 day' "$folder/JovAV.exe"
drive page=welcome press=2001 page=licence press=2001 page=locations press=2001 page=newer \
      page=progress page=newer press=2000 page=progress done=2001 page=progress press=2001 \
      page=finish press=2018 press=1 exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov & Mix 2"
  [2005] This setup program will install Jov & Mix 2 version 2.0.117, built 27 Dec 2007, on to your computer.\r\n\r\nClose any other programs you are currently running then click the "Next" button to proceed.\r\n\r\nwww.jovlabs.example
page locations "JovSetup - Jov & Mix 2"
  [2005] To start installing Jov & Mix 2 on to your computer click on the "Begin Installing Files" button below.
page progress "JovSetup - Jov & Mix 2"
  [2005] Setup is now installing Jov & Mix 2 on to your computer...
page finish "JovSetup - Jov & Mix 2"
  [2005] Jov & Mix 2 has been successfully set up on your computer. Click "Finish" to start the program now.
  [2018] Start Jov & Mix 2 (checked)
exit 0
LINES
