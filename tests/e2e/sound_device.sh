# A sound device that never drains its output (ALSA's file plugin writing into a
# FIFO that nobody reads) and no sound device at all: the setup goes through the
# whole wizard without sound, exits with 0 within seconds of Finish and starts the
# product's program.
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" "$2"
folder="$(c_drive)/Program Files/Jov AudioVision"

walk_and_finish() {
  rm -f "$folder/JovAV-command-line.txt"
  drive page=welcome press=2001 page=licence press=2001 page=locations press=2001 \
        page=progress done=2001 page=progress press=2001 page=finish press=1 exit
  expect_lines <<'LINES'
page finish "JovSetup - Jov AudioVision 2"
  [2018] Start Jov AudioVision 2 (checked)
exit 0
LINES
  for i in $(seq 50); do [ -f "$folder/JovAV-command-line.txt" ] && break; sleep 0.1; done
  check "grep -q ' /tour\$' \"$folder/JovAV-command-line.txt\""
}

# The driver gives every step, the wait for the exit among them, 10 s.
export JOV_E2E_TIMEOUT=10

fifo="$e2e_dir/stalled.fifo"
mkfifo "$fifo"
exec 7<>"$fifo"  # held open, never read: the writer blocks once the pipe is full
printf 'pcm.!default { type file slave { pcm { type null } } file "%s" format "raw" }\n' "$fifo" \
  >"$e2e_dir/stalled.conf"
ALSA_CONFIG_PATH="$e2e_dir/stalled.conf" walk_and_finish
exec 7>&-
# The program that Finish started would hold its file against the next install.
wineserver -k; wineserver -p >/dev/null 2>&1 </dev/null || true

wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1 </dev/null
walk_and_finish
