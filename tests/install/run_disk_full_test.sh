#!/usr/bin/env bash
# Maps a 1 MB tmpfs as drive R: of the Wine prefix, runs the disk-full test on it and
# removes the mapping. Without root (or without mount) the drive is missing and the
# test skips itself.
# Usage: run_disk_full_test.sh WINE_RUN TEST_EXE
set -u
wine_run=$1 exe=$2
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set" >&2; exit 97; }
mount_dir=$(mktemp -d)
drive="$WINEPREFIX/dosdevices/r:"
mounted=0
if [ ! -e "$drive" ] && mount -t tmpfs -o size=1m tmpfs "$mount_dir" 2>/dev/null; then
  mounted=1
  ln -sfn "$mount_dir" "$drive"
fi
"$wine_run" "$exe"
status=$?
if [ $mounted = 1 ]; then
  rm -f "$drive"
  umount "$mount_dir"
fi
rmdir "$mount_dir"
exit $status
