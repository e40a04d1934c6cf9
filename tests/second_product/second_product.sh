# Acme Notes 1.2 through the generic script, end to end: the pages with its own texts
# and no licence page, its files, folders, shortcuts and file type, Finish starting
# its main program without arguments, and an uninstall that leaves only the uninstaller
# in the Windows folder.
# Usage: second_product.sh SETUP_DRIVER SETUP.EXE UNINSTALL_DRIVER JOV
. "$(dirname "$0")/../install_e2e/install_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
install_start "$1" "$2" "$4"
uninstall_driver=$3
product="$c/Program Files/Acme/Notes"
group="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Acme Notes"
P='C:\Program Files\Acme\Notes'
U='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Acme Notes 1.2'

snapshot before
# Without a licence, Next on the welcome page and Back on the locations page meet.
drive page=welcome press=2001 page=locations press=2000 page=welcome press=2001 page=locations \
      press=2001 page=progress done=2001 page=progress press=2001 page=finish press=1 exit
expect_lines <<'LINES'
page welcome "JovSetup - Acme Notes 1.2"
  [2005] This setup program will install Acme Notes 1.2 version 1.2.40, built 03 Mar 2011, on to your computer.\r\n\r\nClose any other programs you are currently running then click the "Next" button to proceed.\r\n\r\nwww.acme-tools.example
page locations "JovSetup - Acme Notes 1.2"
page welcome "JovSetup - Acme Notes 1.2"
page locations "JovSetup - Acme Notes 1.2"
  [2005] To start installing Acme Notes 1.2 on to your computer click on the "Begin Installing Files" button below.
  [2003] C:\Program Files\Acme\Notes
  [2004] Start->Programs->Acme Notes
page progress "JovSetup - Acme Notes 1.2"
  [2005] Installation successful. Click the "Next" button to continue.
page finish "JovSetup - Acme Notes 1.2"
  [2005] Acme Notes 1.2 has been successfully set up on your computer. Click "Finish" to start the program now.
  [2018] Start Acme Notes 1.2 (checked)
exit 0
LINES
refute 'page licence'

for f in Notes.exe Tools/NotesView.exe ReadMe.txt Samples/welcome.anote Notes.jsi; do check "[ -f \"$product/$f\" ]"; done
for d in Pages Backups; do check "[ -d \"$product/$d\" ]"; done
for l in "Acme Notes" "Notes Viewer" "Read Me"; do check "[ -f \"$group/$l.lnk\" ]"; done
check "[ -f \"$desktop/Acme Notes.lnk\" ]"

# Finish started the main program from the installation folder, with no arguments.
for i in $(seq 50); do [ -f "$product/Notes-command-line.txt" ] && break; sleep 0.1; done
same "$(cat "$product/Notes-command-line.txt" 2>/dev/null | sed 's/ *$//')" "\"$P\\Notes.exe\""
wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
rm -f "$product/Notes-command-line.txt"

# The declared file type, and none of the demo's.
same "$(reg_default 'HKCR\.anote')" 'REG_SZ    AcmeNotes.Page'
same "$(reg_default 'HKCR\AcmeNotes.Page')" 'REG_SZ    Acme Notes Page'
same "$(reg_default 'HKCR\AcmeNotes.Page\DefaultIcon')" "REG_SZ    \"$P\\Notes.exe\",0"
same "$(reg_default 'HKCR\AcmeNotes.Page\shell\open\command')" "REG_SZ    \"$P\\Notes.exe\" \"%1\""
same "$(reg_default 'HKCR\AcmeNotes.Page\shell\View\command')" "REG_SZ    \"$P\\Tools\\NotesView.exe\" /view \"%1\""
check "! wine reg query 'HKCR\.jov' >/dev/null 2>&1"
check "! wine reg query 'HKCR\Directory\shell\JovMedia.Surf' >/dev/null 2>&1"
same "$(reg_value 'HKLM\Software\Acme Tools\Acme Notes 1.2' SeenDemo)" ''
same "$(reg_value "$U" UninstallString)" "REG_SZ    \"C:\\windows\\JOV_UI.EXE\" \"$P\\Notes.jsi\""

# Removed as Add/Remove Programs would, the folder above the installation folder that
# the install made included.
run_uninstall "$(reg_value "$U" UninstallString | sed 's/^REG_SZ    //')" yes ok
expect_lines <<'LINES'
box "JovSetup Uninstall - Acme Notes 1.2" Remove Acme Notes 1.2 1.2.40 from this computer?\r\n\r\nThe files, shortcuts and registry entries that its setup added will be removed.
box "JovSetup Uninstall - Acme Notes 1.2" Acme Notes 1.2 1.2.40 was removed from this computer.
exit 0
LINES
snapshot after
compare_files before after </dev/null
compare_registry before after
