#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest. Refuses to run without an explicit
# prefix, because Wine would otherwise quietly build a fresh ~/.wine.
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set (run the tests through scripts/test.sh)" >&2
  exit 97
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=;winemenubuilder.exe=d}"
exec wine "$@"
