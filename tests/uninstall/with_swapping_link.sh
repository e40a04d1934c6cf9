# While the command given runs, swaps "C:\JovUninstallTest\race\Jov Test\Data" in the
# Wine prefix for a link to "...\race\Victim" and back, as fast as it can, whenever
# "swap.on" exists there; "idle" says it has paused with the real folder in place.
set -eu
base="$WINEPREFIX/drive_c/JovUninstallTest/race"
app="$base/Jov Test"
rm -rf "$base"
mkdir -p "$app" "$base/Victim"
touch "$base/swapper"
(
  while [ -e "$base/swapper" ]; do
    if [ -e "$base/swap.on" ]; then
      rm -f "$base/idle"
      if mv "$app/Data" "$app/Data.away" 2>/dev/null; then
        ln -s ../Victim "$app/Data"
        sleep 0.002
        rm "$app/Data"
        mv "$app/Data.away" "$app/Data"
      fi
      sleep 0.002
    else
      touch "$base/idle"
      sleep 0.01
    fi
  done
) &
swapper=$!
status=0
"$@" || status=$?
rm -f "$base/swapper"
wait "$swapper" || true
rm -rf "$base"
exit "$status"
