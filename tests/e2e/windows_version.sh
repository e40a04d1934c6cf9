# The Windows version Wine reports decides: Windows XP is named and accepted; Windows 98
# and Windows 10 are refused with the incompatibility message, shown when
# the locations page opens and again on "Begin Installing Files --->"; leaving then
# ends the setup with exit code 5 (refused).
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
exe=$(basename "$setup_exe")
set_version() {
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe" /v Version /d "$1" /f >/dev/null 2>&1
}
to_locations="page=welcome press=2001 page=licence press=2001 page=locations"
message="Unfortunately this version of Jov AudioVision 2 is not compatible with the version of Windows you are running. You will not be able to install the program. Please check our website at www.jovlabs.example for information regarding possible other versions."

set_version winxp
drive $to_locations close exit
expect_lines <<'LINES'
  [2010] Windows XP
  [2011] 5.1.2600
exit 4
LINES
refute "box "

for version in win98 win10; do
  set_version $version
  drive $to_locations box=ok press=2001 box=ok close exit
  expect_lines <<LINES
page locations "JovSetup - Jov AudioVision 2"
box "JovSetup - Jov AudioVision 2" $message
box "JovSetup - Jov AudioVision 2" $message
exit 5
LINES
  refute "page progress"
done
# The manifest names Windows 10 as supported: its own version is shown, not 6.2.
expect_lines <<'LINES'
  [2010] Windows NTx
LINES
check "grep -q '^  \[2011\] 10\.0\.[0-9]' \"\$out\""
