# Planted DLLs under Windows' search order (Wine told to prefer native copies of winmm
# and comctl32, as Windows does for DLLs that are not known DLLs): the demo setup and
# the uninstaller start and work, and the marker copies beside them are never loaded.
# The control, a program that imports both DLLs statically, does load its copies.
# Usage: planted_dlls.sh SETUP_DRIVER SETUP.EXE STATIC_IMPORTER.EXE MARKER_DLL...
. "$(dirname "$0")/../e2e/e2e_lib.sh"
e2e_start "$1" "$2"
importer=$3
shift 3
markers=("$@")
c=$(c_drive)
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winmm,comctl32=n,b"

plant() {
  for m in "${markers[@]}"; do cp "$m" "$1/"; done
}
# Marker names, lower case (a program may name the DLL in capitals).
loaded() { find "$1" -maxdepth 1 -iname '*.dll.loaded' -printf '%f\n' | tr 'A-Z' 'a-z' | sort | tr '\n' ' '; }

mkdir -p "$c/control" "$c/planted"
cp "$importer" "$c/control/"
plant "$c/control"
wine "C:\\control\\$(basename "$importer")" >"$e2e_dir/control.out" 2>&1 </dev/null
check '[ "$(loaded "$c/control")" = "comctl32.dll.loaded winmm.dll.loaded " ]'

cp "$setup_exe" "$c/planted/setup.exe"
plant "$c/planted"
setup_exe="$c/planted/setup.exe"
drive page=welcome press=2001 page=licence press=2001 page=locations press=2001 \
      page=progress done=2001 page=progress press=2001 page=finish press=2018 page=finish press=1 exit
expect_lines <<'LINES'
  [2005] Installation successfull. Click the "Next" button to continue.
exit 0
LINES
folder="$c/Program Files/Jov AudioVision"
check '[ -f "$folder/JovAV.exe" ] && [ -f "$folder/JovAV.jsi" ] && [ -f "$c/windows/JOV_UI.EXE" ]'
check '[ -z "$(loaded "$c/planted")" ]'

# The uninstaller runs from the Windows folder, as Add/Remove Programs starts it.
plant "$c/windows"
wine 'C:\windows\JOV_UI.EXE' /quiet 'C:\Program Files\Jov AudioVision\JovAV.jsi' >/dev/null 2>&1 </dev/null
check '[ ! -e "$folder/JovAV.exe" ] && [ ! -e "$folder/JovAV.jsi" ]'
check '[ -z "$(loaded "$c/windows")" ]'
rm -f "$c/windows/winmm.dll" "$c/windows/comctl32.dll"
