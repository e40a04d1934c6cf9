# The "..." browsers. A folder picked for the installation gets the product's own
# folder below it, unless it ends with it already: picking C:\Program Files\Common
# Files installs into ...\Common Files\Jov AudioVision, never loose among what is
# there. The browser opens on the folder the product would go into. A folder made
# with "* New Folder" and not chosen in the end goes again. The group browser shows
# the Start menu form; the drive list and its rule.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
c=$(c_drive)
mkdir -p "$c/Program Files/Jov AudioVision Old"
long=$(printf 'n%.0s' $(seq 250))  # fits the name field, not the path

# New folders: refused when too long or existing; one made and left with Cancel is
# gone when the browser opens again; one made and chosen stays until another folder
# is chosen; one chosen last, when the setup is left without installing, goes too.
drive page=welcome press=2001 page=licence press=2001 page=locations \
      press=2012 page=browser list open=Program\ Files page=browser \
      press=2014 page=newfolder type=2003:$long press=1 box=ok \
      page=browser press=2014 page=newfolder type=2003:Jov\ AudioVision\ Old press=1 box=ok \
      page=browser press=2014 page=newfolder type=2003:Jov\ Target press=1 \
      page=browser list press=2 page=locations \
      press=2012 page=browser open=Program\ Files page=browser list \
      press=2014 page=newfolder type=2003:Jov\ Kept press=1 page=browser press=1 page=locations \
      press=2012 page=browser list select=Jov\ AudioVision\ Old press=1 page=locations \
      press=2012 page=browser list \
      press=2014 page=newfolder type=2003:Jov\ Last press=1 page=browser press=1 page=locations \
      press=2014 page=browser press=2 page=locations \
      close exit
expect_lines <<'LINES'
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Program Files\Jov AudioVision
page browser "Choose installation folder"
  [2003] C:\Program Files
  [2012] ^ Up
  [2014] * New Folder
  [2017] Show Drives
  Program Files (selected)
box "Create New Folder" There was an error creating the folder!
box "Create New Folder" There was an error creating the folder!
page newfolder "Enter new folder name:"
page browser "Choose installation folder"
  [2003] C:\Program Files\Jov Target
  Jov AudioVision Old
  Jov Target (selected)
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Program Files\Jov AudioVision
page browser "Choose installation folder"
  Jov AudioVision Old
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Program Files\Jov Kept\Jov AudioVision
  [2008] Available space on C:
page browser "Choose installation folder"
  [2003] C:\Program Files\Jov Kept
  Jov Kept (selected)
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Program Files\Jov AudioVision Old\Jov AudioVision
page browser "Choose installation folder"
  [2003] C:\Program Files\Jov AudioVision Old
  Jov AudioVision Old (selected)
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Program Files\Jov Last\Jov AudioVision
page browser "Choose start menu group"
  [2003] Start->Programs->Jov AudioVision
  [2017] Show Drives (hidden)
page locations "JovSetup - Jov AudioVision 2"
exit 4
LINES
# The items of the browser's Kth list in the output.
list_items() { awk -v k="$1" '/^list /{n++; on = n == k; next} !/^  /{on = 0} on' "$out"; }
check "! list_items 3 | grep -q 'Jov Target'"
check "! list_items 5 | grep -q 'Jov Kept'"
for gone in "Jov Target" "Jov Kept" "Jov Last"; do
  check "[ ! -e \"$c/Program Files/$gone\" ]"
done
check "[ -d \"$c/Program Files/Jov AudioVision Old\" ]"

# The drive list: no new folder there, and a drive alone gets the product's folder.
drive page=welcome press=2001 page=licence press=2001 page=locations \
      press=2012 page=browser press=2017 page=browser list press=2014 box=ok press=1 \
      select=C: press=1 page=locations close exit
expect_lines <<'LINES'
page browser "Choose installation folder"
page browser "Choose installation folder"
  [2003] 
  [1] OK (disabled)
list 2
  C: (focused)
box "Create New Folder" You must select a drive first!
refused 1
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Jov AudioVision
exit 4
LINES

# Picking a shared folder and installing: the product goes into a folder of its own.
shared="$c/Program Files/Common Files"
before=$(ls "$shared")
drive page=welcome press=2001 page=licence press=2001 page=locations \
      press=2012 page=browser open=Program\ Files page=browser select=Common\ Files press=1 \
      page=locations press=2001 page=progress done=2001 page=progress press=2001 \
      page=finish press=2018 press=1 exit
expect_lines <<'LINES'
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Program Files\Common Files\Jov AudioVision
exit 0
LINES
check "[ -f \"$shared/Jov AudioVision/JovAV.exe\" ]"
check "[ -f \"$shared/Jov AudioVision/JovAV.jsi\" ]"
check '[ "$(ls "$shared" | grep -v "^Jov AudioVision$")" = "$before" ]'
