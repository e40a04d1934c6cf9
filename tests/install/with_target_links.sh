# Makes "C:\jovtest_links\Product\Help" and "...\Product\mode.txt" in the Wine prefix
# folder links to "C:\jovtest_links\Victim" (Wine shows a Unix symbolic link to a folder
# as one; one to a file it shows as a plain file), then runs the command given.
set -eu
base="$WINEPREFIX/drive_c/jovtest_links"
rm -rf "$base"
mkdir -p "$base/Product" "$base/Victim"
echo "the victim's own" >"$base/Victim/victim.txt"
ln -s ../Victim "$base/Product/Help"
ln -s ../Victim "$base/Product/mode.txt"
exec "$@"
