# Sourced by the scripts: a silent 32-bit Wine prefix, an X display and a warm wineserver.
#   jov_wine_start BUILD_DIR   makes BUILD_DIR/wine/template once, copies it to a fresh
#                              BUILD_DIR/wine/prefix, starts Xvfb and the wineserver and
#                              exports WINEPREFIX, DISPLAY and JOV_WINE_TEMPLATE
#   jov_wine_stop              stops the wineserver, then the X server
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

jov_start_xvfb() {
  [ -n "${JOV_XVFB_PID:-}" ] && return 0
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  JOV_XVFB_PID=$!
  local num; read -r num <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$num"
}

jov_make_template() {
  local template=$1
  [ -f "$template/.ready" ] && return 0
  rm -rf "$template"; mkdir -p "$template"
  WINEPREFIX="$template" wineboot -i >/dev/null 2>&1 </dev/null
  WINEPREFIX="$template" wineserver -w
  cp /usr/share/wine/fonts/* "$template/drive_c/windows/Fonts/" 2>/dev/null || true
  local reg=(
    "HKCU\\Software\\Wine\\X11 Driver /v Managed /d N /f"
    "HKCU\\Software\\Wine\\WineDbg /v ShowCrashDialog /t REG_DWORD /d 0 /f"
    "HKCU\\Software\\Wine\\Drivers /v Audio /d alsa /f"
  )
  local r
  for r in "${reg[@]}"; do
    # shellcheck disable=SC2086
    eval "WINEPREFIX=\"$template\" wine reg add $r" >/dev/null 2>&1 </dev/null
  done
  WINEPREFIX="$template" wineserver -w
  touch "$template/.ready"
}

jov_wine_start() {
  local build=$1
  mkdir -p "$build/wine"
  build=$(cd "$build" && pwd)
  export JOV_WINE_TEMPLATE="$build/wine/template"
  jov_make_template "$JOV_WINE_TEMPLATE"
  jov_start_xvfb
  export WINEPREFIX="$build/wine/prefix"
  rm -rf "$WINEPREFIX"; cp -a "$JOV_WINE_TEMPLATE" "$WINEPREFIX"
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

jov_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  if [ -n "${JOV_XVFB_PID:-}" ]; then kill "$JOV_XVFB_PID" 2>/dev/null || true; wait "$JOV_XVFB_PID" 2>/dev/null || true; fi
  JOV_XVFB_PID=
}
