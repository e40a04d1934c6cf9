# Sourced by the end-to-end scenarios: a fresh Wine prefix of their own, the driver,
# and checks on what the driver printed.
#   e2e_start DRIVER SETUP   prefix from $JOV_WINE_TEMPLATE, own wineserver and own X
#                            display (scenarios side by side cannot take each other's
#                            keyboard focus)
#   drive STEP...            runs the driver on the setup; output in $out
#   drive_with ARGS STEP...  the same, with the setup's command-line arguments ARGS
#   expect_lines <<EOF       these lines appear in the output, in this order, each exactly
#   refute TEXT              no output line contains TEXT
#   c_drive                  the prefix's C: folder
#   software_registry        every key and value below HKLM\Software, one line each
#   small_drive_e            drive E: of 256 KB (Unix folder $small); skips (77) without mount
#   run_uninstall LINE ANSWER...  a command line through $uninstall_driver; output in $out
set -u
# shellcheck source=../../scripts/wine-env.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
e2e_failed=0

e2e_start() {
  driver=$1 setup_exe=$2
  if [ -z "${JOV_WINE_TEMPLATE:-}" ]; then
    echo "needs JOV_WINE_TEMPLATE (run through scripts/test.sh)" >&2
    exit 97
  fi
  JOV_XVFB_PID=
  jov_start_xvfb
  e2e_dir=$(mktemp -d "${TMPDIR:-/tmp}/jov-e2e.XXXXXX")
  trap e2e_stop EXIT
  jov_wine_prefix "$JOV_WINE_TEMPLATE" "$e2e_dir/prefix"
  out="$e2e_dir/driver.out"
}

e2e_stop() {
  jov_wine_stop
  if [ "$e2e_failed" != 0 ]; then
    echo "--- last driver output ---"; cat "$out" 2>/dev/null
  fi
  rm -rf "$e2e_dir"
  [ "$e2e_failed" = 0 ] || exit 1
}

c_drive() { echo "$WINEPREFIX/drive_c"; }

small_drive_e() {
  small="$e2e_dir/small"
  mkdir -p "$small"
  if ! mount -t tmpfs -o size=256k tmpfs "$small" 2>/dev/null; then
    echo "cannot mount a small drive here"
    exit 77
  fi
  trap 'umount "$small" 2>/dev/null || true; e2e_stop' EXIT
  ln -sfn "$small" "$WINEPREFIX/dosdevices/e:"
}

# The keys and values below HKLM\Software as the wineserver saves them, one line per
# value with its key in front. Stops the wineserver first, so that system.reg is current.
software_registry() {
  wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
  awk '/^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); soft = key ~ /^\[Software\\\\/; if (soft) print key; next }
       /^#/ { next }
       soft && NF { print key " " $0 }' "$WINEPREFIX/system.reg"
}

drive() { drive_with "" "$@"; }

drive_with() {
  local args=$1; shift
  wine "$driver" --timeout "${JOV_E2E_TIMEOUT:-60}" ${JOV_E2E_SHOTS:+--shots "$JOV_E2E_SHOTS"} ${args:+--args "$args"} \
    "$setup_exe" "$@" >"$out" 2>"$out.err" </dev/null
  local status=$?
  tr -d '\r' <"$out" >"$out.lf" && mv "$out.lf" "$out"
  # Wine's own complaints go to stderr and would split the driver's lines: kept apart.
  if [ $status != 0 ]; then
    echo "driver failed ($status) on: ${args:+--args $args }$*"
    sed 's/^/  | /' "$out" "$out.err"
    e2e_failed=1
  fi
}

# Reads the expected lines from stdin; each must follow the previous one in the output.
expect_lines() {
  awk -v want_file=/dev/stdin '
    BEGIN { while ((getline line < want_file) > 0) want[n++] = line; i = 0 }
    i < n && $0 == want[i] { i++ }
    END { if (i < n) { print "missing line: " want[i]; exit 1 } }' "$out" || e2e_failed=1
}

refute() {
  if grep -qF -- "$1" "$out"; then
    echo "unexpected: $1"
    e2e_failed=1
  fi
}

check() {
  if ! eval "$1"; then
    echo "check failed: $1"
    e2e_failed=1
  fi
}

# Runs COMMAND LINE through the uninstall driver with the answers; its output in $out.
run_uninstall() {
  out="$e2e_dir/uninstall.out"
  wine "$uninstall_driver" "$@" >"$out" 2>&1 </dev/null || e2e_failed=1
  tr -d '\r' <"$out" >"$out.lf" && mv "$out.lf" "$out"
}
