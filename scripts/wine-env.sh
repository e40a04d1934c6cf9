# Sourced by the scripts: a silent 32-bit Wine prefix, an X display and a warm wineserver.
#   jov_wine_start BUILD_DIR   makes BUILD_DIR/wine/template once, copies it to a fresh
#                              BUILD_DIR/wine/prefix, starts Xvfb and the wineserver and
#                              exports WINEPREFIX, DISPLAY and JOV_WINE_TEMPLATE
#   jov_wine_stop              stops the wineserver, then the X server
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

# JOV_XVFB_SCREEN (WIDTHxHEIGHTxDEPTH) chooses the screen; 1024x768x24 by default.
jov_start_xvfb() {
  [ -n "${JOV_XVFB_PID:-}" ] && return 0
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${JOV_XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  JOV_XVFB_PID=$!
  local num; read -r num <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$num"
}

# Bump when the template's settings change, so that old templates are made again.
JOV_TEMPLATE_VERSION=3

jov_template_reg() {
  WINEPREFIX="$1" wine reg add "$2" /v "$3" "${@:4}" /f >/dev/null 2>&1 </dev/null
}

jov_make_template() {
  local template=$1
  [ "$(cat "$template/.ready" 2>/dev/null)" = "$JOV_TEMPLATE_VERSION" ] && return 0
  rm -rf "$template"; mkdir -p "$template"
  WINEPREFIX="$template" wineboot -i >/dev/null 2>&1 </dev/null
  WINEPREFIX="$template" wineserver -w
  # Wine links the user's shell folders (Desktop, Documents, ...) to the Unix home, which
  # every prefix and every run on the machine would share. They stay links, as Wine makes
  # them, but to a home inside the prefix: relative, so each copy gets its own.
  local folder target
  for folder in "$template"/drive_c/users/*/*; do
    [ -L "$folder" ] || continue
    target=$(readlink "$folder")
    case $target in "$HOME" | "$HOME"/*) ;; *) continue ;; esac
    mkdir -p "$template/home${target#"$HOME"}"
    ln -sfn "../../../home${target#"$HOME"}" "$folder"
  done
  cp /usr/share/wine/fonts/* "$template/drive_c/windows/Fonts/" 2>/dev/null || true
  # No window manager: unmanaged windows close at once. A crash prints a backtrace
  # and exits instead of waiting in a dialog. Sound goes through ALSA, which a test
  # can point at a file.
  jov_template_reg "$template" 'HKCU\Software\Wine\X11 Driver' Managed /d N
  jov_template_reg "$template" 'HKCU\Software\Wine\WineDbg' ShowCrashDialog /t REG_DWORD /d 0
  jov_template_reg "$template" 'HKCU\Software\Wine\Drivers' Audio /d alsa
  WINEPREFIX="$template" wineserver -w
  echo "$JOV_TEMPLATE_VERSION" >"$template/.ready"
}

# A fresh prefix at PREFIX copied from TEMPLATE, exported as WINEPREFIX, its wineserver
# started and warmed by one program, so that the first real run pays no start-up.
jov_wine_prefix() {
  export WINEPREFIX="$2"
  rm -rf "$WINEPREFIX"; cp -a "$1" "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

jov_wine_start() {
  local build=$1
  mkdir -p "$build/wine"
  build=$(cd "$build" && pwd)
  export JOV_WINE_TEMPLATE="$build/wine/template"
  jov_make_template "$JOV_WINE_TEMPLATE"
  jov_start_xvfb
  # Sounds play into ALSA's null device unless a test names its own configuration:
  # the setup's player really runs, and nothing depends on a sound card.
  if [ -z "${ALSA_CONFIG_PATH:-}" ]; then
    printf 'pcm.!default { type null }\n' >"$build/wine/asound-null.conf"
    export ALSA_CONFIG_PATH="$build/wine/asound-null.conf"
  fi
  jov_wine_prefix "$JOV_WINE_TEMPLATE" "$build/wine/prefix"
}

jov_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  if [ -n "${JOV_XVFB_PID:-}" ]; then kill "$JOV_XVFB_PID" 2>/dev/null || true; wait "$JOV_XVFB_PID" 2>/dev/null || true; fi
  JOV_XVFB_PID=
}

# For the benchmarks: a work folder ($work) that goes, with the Wine and X servers, when
# the script exits; then a prefix of its own in it, from BUILD_DIR's template, on a display.
jov_bench_work() {
  work=$(mktemp -d)
  trap 'jov_wine_stop; rm -rf "$work"' EXIT
}
jov_bench_prefix() {
  jov_make_template "$1/wine/template"
  jov_start_xvfb
  jov_wine_prefix "$1/wine/template" "$work/prefix"
}
