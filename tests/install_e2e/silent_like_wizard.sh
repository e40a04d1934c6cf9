# An unattended install (setup.exe /S) leaves the same machine as a walk through the
# wizard: compared in two fresh prefixes, the same files (content, size, time),
# shortcuts, uninstaller, registry values below HKLM\Software and install log records.
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"

# What the install left in the current prefix, below $e2e_dir/NAME.*
view() {
  # Wine's own record of the sound device; the log's digest, which covers its date.
  software_registry | grep -v 'MMDevices' | grep -v '"InstallLogSHA256"=' >"$e2e_dir/$1.reg"
  (cd "$c" && find . -path ./windows -prune -o -type d -printf 'd %p\n' -o -type f -printf 'f %p %s\n' |
     grep -v '\.jsi ' | sort) >"$e2e_dir/$1.files"
  # Shortcuts are made at install time; every other file keeps its time from the payload.
  (cd "$c" && find . -path ./windows -prune -o -type f ! -name '*.lnk' ! -name '*.jsi' -printf '%p %T@\n' |
     sort) >"$e2e_dir/$1.times"
  "$jov_tool" log "$product/JovAV.jsi" | grep -v '^Datestamp=' >"$e2e_dir/$1.log"
  rm -rf "$e2e_dir/$1.copy"; mkdir -p "$e2e_dir/$1.copy"
  cp -a "$c/." "$e2e_dir/$1.copy/"
}

install_all
view wizard

# A second fresh prefix for the silent run.
export WINEPREFIX="$e2e_dir/prefix2"
cp -a "$JOV_WINE_TEMPLATE" "$WINEPREFIX"
c=$(c_drive) product="$c/Program Files/Jov AudioVision"
install_silent
expect_lines <<<'exit 0'
view silent

for part in files times reg log; do
  if ! diff "$e2e_dir/wizard.$part" "$e2e_dir/silent.$part" >"$e2e_dir/$part.diff"; then
    echo "the silent install differs in its $part:"; head -20 "$e2e_dir/$part.diff"; e2e_failed=1
  fi
done
check "[ \$(wc -l <\"$e2e_dir/silent.log\") -gt 50 ] && grep -q '^WL=' \"$e2e_dir/silent.log\""
# Files of the same name hold the same bytes: programs, texts, shortcuts, uninstaller.
(cd "$e2e_dir/wizard.copy" && find . -type f ! -name '*.jsi' \( -path './Program Files/*' -o -name '*.lnk' -o -name JOV_UI.EXE \)) |
  while read -r f; do
    cmp -s "$e2e_dir/wizard.copy/$f" "$e2e_dir/silent.copy/$f" || { echo "differs: $f"; e2e_failed=1; }
  done
