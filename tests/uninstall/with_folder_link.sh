# Makes "C:\JovUninstallTest\links\Jov Test\Data" in the Wine prefix a folder link to
# "C:\JovUninstallTest\links\Victim" and "...\Jov Test\linked.txt" a link to the file
# there (Wine shows a Unix symbolic link as one), then runs the command given.
set -eu
base="$WINEPREFIX/drive_c/JovUninstallTest/links"
rm -rf "$base"
mkdir -p "$base/Jov Test" "$base/Victim"
ln -s ../Victim "$base/Jov Test/Data"
ln -s ../Victim/victim.txt "$base/Jov Test/linked.txt"
exec "$@"
