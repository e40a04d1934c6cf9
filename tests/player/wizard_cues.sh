# The demo setup's cues as the device receives them, captured through ALSA with a
# WAV header for every opening of the device: the signature jingle whole (the
# welcome page's cue is refused while it plays, and heard only when the page comes
# after the jingle's end, on a busy machine); on Next the endless sliding sound,
# repeated until the licence page is shown, and that page's effect whole; through a
# whole install, the finished cue once the files are in.
# Usage: wizard_cues.sh DRIVER SETUP EXPECTED_DIR
. "$(dirname "$0")/../e2e/e2e_lib.sh"
e2e_start "$1" "$2"
expected=$3
check_capture="python3 $(dirname "$0")/check_capture.py"
signature="$expected/signature_0.raw" slide="$expected/effects_1.raw"
shown="$expected/effects_2.raw" finished="$expected/effects_0.raw"

capture_run() {
  capture="$e2e_dir/capture.raw"
  : >"$capture"
  printf 'pcm.null { type null }\npcm.!default { type file slave.pcm "null" file "|cat >> %s" format "wav" }\n' \
    "$capture" >"$e2e_dir/asound.conf"
  ALSA_CONFIG_PATH="$e2e_dir/asound.conf" drive "$@"
  sleep 0.5  # the plugin's pipe may still be writing
}

capture_run page=welcome sleep=3000 press=2000 exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
exit 4
LINES
$check_capture "$capture" "$signature" --optional "$shown" || e2e_failed=1

capture_run page=welcome sleep=3000 press=2001 page=licence sleep=1500 press=2012 exit
expect_lines <<'LINES'
page licence "JovSetup - Jov AudioVision 2"
exit 4
LINES
$check_capture "$capture" "$signature" --optional "$shown" --loop "$slide" "$shown" || e2e_failed=1

# The pages' own cues may be cut by the next button; the finished cue is given
# time to end before Next.
capture_run page=welcome sleep=3000 press=2001 page=licence press=2001 page=locations press=2001 \
            page=progress done=2001 sleep=1500 press=2001 page=finish sleep=1000 press=2018 press=1 exit
expect_lines <<'LINES'
page finish "JovSetup - Jov AudioVision 2"
exit 0
LINES
$check_capture "$capture" "$signature" --optional "$shown" --loop "$slide" --cut "$shown" \
  --loop "$slide" --cut "$shown" --loop "$slide" --cut "$shown" "$finished" \
  --loop "$slide" "$shown" || e2e_failed=1
