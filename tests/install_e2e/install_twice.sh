# A second install over the first: its log first carries the folders, keys and values
# the first install created, so that the uninstaller still removes them (the shortcuts
# it makes again, and records itself); then the run's own records, where what exists
# is recorded as existing ("e"), files of the same time as replaced alike ("r"), registry
# values as overwritten ("o").
. "$(dirname "$0")/install_lib.sh"
install_start "$1" "$2" "$3"
install_silent
read_log
grep -E '^(CD|CK|WU|WV)=.*"c"$' "$out" >"$e2e_dir/created"
install_silent
expect_lines <<<'exit 0'
read_log
carried=$(wc -l <"$e2e_dir/created")
check "[ $carried -gt 100 ]"
same "$(sed -n "5,$((4 + carried))p" "$out")" "$(cat "$e2e_dir/created")"
tail -n +$((5 + carried)) "$out" >"$e2e_dir/own"
out="$e2e_dir/own"
P=$win_product G=$win_group
K='HKLM\Software\Microsoft\Windows\CurrentVersion'
expect_lines <<LINES
CD="$P","e"
CD="$P\\Albums","e"
CD="$P\\Templates","e"
WF="$P\\JovAV.exe","r"
WF="$P\\Samples\\notes.txt","r"
CD="$G","e"
WL="$G\\Jov AudioVision.lnk","f"
CD="$G\\Jov Player","e"
CK="HKLM\\Software\\Jov Labs\\Jov AudioVision 2\\2.0.117","e"
CK="$K\\App Paths\\JovAV.exe","e"
WU="$K\\App Paths\\JovAV.exe","o"
WV="$K\\App Paths\\JovAV.exe\\path","o"
CK="$K\\Uninstall\\Jov AudioVision 2","e"
WV="$K\\Uninstall\\Jov AudioVision 2\\DisplayName","o"
WV="$K\\Uninstall\\Jov AudioVision 2\\UninstallString","o"
WV="$K\\Uninstall\\Jov AudioVision 2\\NoRepair","o"
LINES
refute '"c"'
refute '"u"'

# A third install while an uninstaller runs from the Windows folder (here one showing
# that its log is missing, as another product's could be at any time): the uninstaller in
# place is the same one, so it stays as it is, and nothing waits for a restart.
wine 'C:\windows\JOV_UI.EXE' 'C:\nowhere.jsi' >/dev/null 2>&1 </dev/null &
# It runs, and holds its image, once Wine has mapped that file of this prefix (a process
# name alone may be another test's uninstaller).
image="$(realpath "$c")/windows/JOV_UI.EXE"
for _ in $(seq 400); do grep -qsF "$image" /proc/[0-9]*/maps && break; sleep 0.05; done
check "grep -qsF \"\$image\" /proc/[0-9]*/maps"
out="$e2e_dir/third.out"
install_silent
expect_lines <<<'exit 0'
check "[ -z \"\$(ls \"$c/windows\" | grep -i 'JOV_UI.EXE.~')\" ]"
