# The straight walk through the demo setup: every page's texts, the installed files
# and shortcuts, and Finish starting the main program with /tour. The progress page's
# text while installing is checked where the copy is held (abort_copy.sh): this small
# install may be over before the page rests.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
drive page=welcome press=2001 page=licence press=2001 page=locations press=2001 \
      page=progress done=2001 page=progress press=2001 page=finish press=1 exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
  [2005] This setup program will install Jov AudioVision 2 version 2.0.117, built 27 Dec 2007, on to your computer.\r\n\r\nClose any other programs you are currently running then click the "Next" button to proceed.\r\n\r\nwww.jovlabs.example
  [2006] JovSetup 1.4
  [2001] Next --->
  [2000] Exit Setup
page licence "JovSetup - Jov AudioVision 2"
  [2005] You must first accept the license agreement associated with this package:
  [2000] <--- Back
  [2001] I Accept --->
  [2012] Exit Setup
page locations "JovSetup - Jov AudioVision 2"
  [2005] To start installing Jov AudioVision 2 on to your computer click on the "Begin Installing Files" button below.
  [2003] C:\Program Files\Jov AudioVision
  [2004] Start->Programs->Jov AudioVision
  [2007] 608 KB
  [2008] Available space on C:
  [2010] Windows 7
  [2011] 6.1.7601
  [2000] <--- Back
  [2001] Begin Installing Files --->
page progress "JovSetup - Jov AudioVision 2"
enabled 2001
page progress "JovSetup - Jov AudioVision 2"
  [2005] Installation successfull. Click the "Next" button to continue.
  [2013] (pos 200)
  [2014] (pos 200)
  [2015] (pos 200)
  [2000] Abort (hidden)
  [2001] Next --->
page finish "JovSetup - Jov AudioVision 2"
  [2005] Jov AudioVision 2 has been successfully set up on your computer. Click "Finish" to start the program now.
  [2018] Start Jov AudioVision 2 (checked)
  [1] Finish
exit 0
LINES
# The licence shows the whole text of the entry, its wrapped lines joined again for
# the box to wrap at its own width: the same words, the same blank lines between
# its sections, and no line break inside a paragraph.
licence=$(sed -n 's/^  \[2003\] //p' "$out" | head -n 1)
eula="$(dirname "$0")/../../demo/EULA-JovAV-20071227.txt"
words() { tr -s ' \r\n' '   ' | sed 's/ $//'; }
check '[ "$(printf "%s" "$licence" | sed "s/\\\\r\\\\n/ /g" | words)" = "$(words <"$eula")" ]'
check '[ "$(printf "%s" "$licence" | grep -o "\\\\r\\\\n\\\\r\\\\n" | wc -l)" = "$(grep -c "^.$" "$eula")" ]'
check '! printf "%s" "$licence" | grep -q "Jov Player and Jov\\\\r\\\\nStudio"'

c=$(c_drive)
folder="$c/Program Files/Jov AudioVision"
group="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Jov AudioVision"
for f in JovAV.exe JovPlay.exe JovStud.exe Help/ReadMe.txt Templates/Party.jpl Skins/Classic/skin.ini \
         JovAV.jsi; do
  check "[ -f \"$folder/$f\" ]"
done
check "[ -d \"$folder/Albums\" ]"
check "[ -f \"$group/Jov Player/Surf Jov Files.lnk\" ]"
check "[ -f \"$c/users/Public/Desktop/Jov Playlist Templates.lnk\" ]"
# Finish with the box checked starts the main program with /tour once the wizard has gone.
for i in $(seq 50); do [ -f "$folder/JovAV-command-line.txt" ] && break; sleep 0.1; done
check "grep -q ' /tour\$' \"$folder/JovAV-command-line.txt\""
