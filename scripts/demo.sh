#!/usr/bin/env bash
# The main job: builds everything, installs the demo product by walking its setup.exe
# under Wine (every page saved as a screenshot), then shows what was installed: files,
# shortcuts, registry keys and the install log.
# Usage: scripts/demo.sh [SHOT_FOLDER]   (default: $JOV_BUILD_ROOT/demo-shots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${JOV_BUILD_ROOT:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" host windows
shots=${1:-$out/demo-shots}
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)

# shellcheck source=wine-env.sh
. "$root/scripts/wine-env.sh"
trap jov_wine_stop EXIT
jov_wine_start "$out/windows"
win=$out/windows

echo "== Walking the demo setup (screenshots in $shots)"
wine "$win/tests/driver/setup_driver.exe" --shots "$shots" "$win/demo/setup.exe" \
  page=welcome press=2001 page=licence press=2001 page=locations press=2001 \
  page=progress done=2001 page=progress shot=progress-finished press=2001 \
  page=finish press=2018 page=finish press=1 exit </dev/null | tr -d '\r' | cut -c1-160

c="$WINEPREFIX/drive_c"
folder="$c/Program Files/Jov AudioVision"
echo
echo "== Installed files ($folder)"
(cd "$folder" && find . -mindepth 1 | sort | sed 's/^\.\//  /')
echo
echo "== Shortcuts"
(cd "$c" && find "ProgramData/Microsoft/Windows/Start Menu/Programs/Jov AudioVision" \
   "users/Public/Desktop" -name '*.lnk' | sort | sed 's/^/  C:\//')
echo
echo "== Registry"
for key in 'HKLM\Software\Jov Labs' \
           'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Jov AudioVision 2' \
           'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\JovAV.exe' \
           'HKCR\.jov' 'HKCR\JovMedia'; do
  wine reg query "$key" /s 2>/dev/null </dev/null | tr -d '\r' | sed '/^$/d; s/^/  /' || echo "  (no $key)"
done
echo
echo "== Uninstaller"
ls -l "$c/windows/JOV_UI.EXE" 2>/dev/null | sed 's/^/  /' || echo "  (not copied)"
echo
echo "== Install log ($folder/JovAV.jsi)"
if [ -f "$folder/JovAV.jsi" ]; then
  "$out/host/tools/jov" log "$folder/JovAV.jsi" | sed 's/^/  /'
else
  echo "  (no log)"
fi
echo
echo "Screenshots: $(ls "$shots" | tr '\n' ' ')"
