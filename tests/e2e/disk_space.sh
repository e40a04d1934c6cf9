# A drive too small for the product: the locations page shows its free space and
# "Begin Installing Files --->" answers with the disk-space message.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
small_drive_e
drive page=welcome press=2001 page=licence press=2001 page=locations \
      press=2012 page=browser press=2017 page=browser open=E: page=browser press=2014 page=newfolder type=2003:Jov press=1 \
      page=browser press=1 \
      page=locations press=2001 box=ok close exit
expect_lines <<'LINES'
page locations "JovSetup - Jov AudioVision 2"
  [2007] 608 KB
page locations "JovSetup - Jov AudioVision 2"
  [2003] E:\Jov\Jov AudioVision
  [2008] Available space on E:
  [2009] 256 KB
box "JovSetup - Jov AudioVision 2" You do not have sufficient disk space on drive E:\ to install Jov AudioVision 2. You will need to free up some space before you will be able to perform this installation.
exit 5
LINES
refute "page progress"
