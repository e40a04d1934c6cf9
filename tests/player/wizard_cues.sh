# The demo setup's cues as the device receives them, captured through ALSA:
# the signature jingle whole (the welcome page's cue is refused while it plays),
# then, on Next, the endless sliding sound from its start until the licence page
# is shown, and that page's effect whole.
# Usage: wizard_cues.sh DRIVER SETUP EXPECTED_DIR
. "$(dirname "$0")/../e2e/e2e_lib.sh"
e2e_start "$1" "$2"
expected=$3
check_capture="python3 $(dirname "$0")/check_capture.py"

capture_run() {
  capture="$e2e_dir/capture.raw"
  : >"$capture"
  printf 'pcm.null { type null }\npcm.!default { type file slave.pcm "null" file "|cat >> %s" format "raw" }\n' \
    "$capture" >"$e2e_dir/asound.conf"
  ALSA_CONFIG_PATH="$e2e_dir/asound.conf" drive "$@"
  sleep 0.5  # the plugin's pipe may still be writing
}

capture_run page=welcome sleep=3000 press=2000 exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
exit 4
LINES
$check_capture "$capture" "$expected/signature_0.raw" || e2e_failed=1

capture_run page=welcome sleep=3000 press=2001 page=licence sleep=1500 press=2012 exit
expect_lines <<'LINES'
page licence "JovSetup - Jov AudioVision 2"
exit 4
LINES
$check_capture "$capture" "$expected/signature_0.raw" --loop "$expected/effects_1.raw" \
  "$expected/effects_2.raw" || e2e_failed=1
