# The "..." browsers: a new folder made in the browser becomes the installation
# folder; the group browser shows the Start menu form; the drive list and its rule;
# confirming the drive list leaves no folder and so no free space to show.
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
      page=locations close exit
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
list 2
  C:
box "Create New Folder" You must select a drive first!
page locations "JovSetup - Jov AudioVision 2"
  [2003] 
  [2008] Available space:
  [2009] -
exit 4
LINES
check "[ -d \"$c/Program Files/Jov Target\" ]"
