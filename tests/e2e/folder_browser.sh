# The "..." browsers: a new folder made in the browser becomes the installation
# folder; the group browser shows the Start menu form; the drive list and its rule;
# OK takes no drive list and no bare drive: only a folder on one.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
c=$(c_drive)
mkdir -p "$c/Program Files/Jov AudioVision Old"
long=$(printf 'n%.0s' $(seq 250))  # fits the name field, not the path
# A name too long for the path and one that exists already are both refused.
drive page=welcome press=2001 page=licence press=2001 page=locations \
      press=2012 page=browser list press=2014 page=newfolder type=2003:$long press=1 box=ok \
      page=browser press=2014 page=newfolder type=2003:Jov\ AudioVision\ Old press=1 box=ok \
      page=browser press=2014 page=newfolder type=2003:Jov\ Target press=1 \
      page=browser list press=1 page=locations \
      press=2014 page=browser press=2 page=locations \
      press=2012 page=browser press=2017 page=browser list press=2014 box=ok press=1 \
      select=C: press=1 open=C: page=browser press=1 select=Program\ Files page=browser press=1 \
      alone page=locations close exit
expect_lines <<'LINES'
page browser "Choose installation folder"
  [2003] C:\Program Files\Jov AudioVision
  [2012] ^ Up
  [2014] * New Folder
  [2017] Show Drives
  Jov AudioVision Old
box "Create New Folder" There was an error creating the folder!
box "Create New Folder" There was an error creating the folder!
page newfolder "Enter new folder name:"
page browser "Choose installation folder"
  [2003] C:\Program Files\Jov Target
  Jov Target (selected)
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Program Files\Jov Target
  [2008] Available space on C:
page browser "Choose start menu group"
  [2003] Start->Programs->Jov AudioVision
  [2017] Show Drives (hidden)
page locations "JovSetup - Jov AudioVision 2"
page browser "Choose installation folder"
page browser "Choose installation folder"
  [2003] 
  [1] OK (disabled)
list 2
  C:
box "Create New Folder" You must select a drive first!
refused 1
refused 1
page browser "Choose installation folder"
  [2003] C:
  [1] OK (disabled)
refused 1
page browser "Choose installation folder"
  [2003] C:\Program Files
  [1] OK
page locations "JovSetup - Jov AudioVision 2"
  [2003] C:\Program Files
  [2008] Available space on C:
exit 4
LINES
check "[ -d \"$c/Program Files/Jov Target\" ]"
