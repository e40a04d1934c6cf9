# Acme Notes 1.2 (the generic script) installed unattended to another drive and
# removed through its QuietUninstallString: the silent mode belongs to the setup
# shell, not to a product's script.
# Usage: silent.sh SETUP_DRIVER SETUP.EXE UNINSTALL_DRIVER JOV
. "$(dirname "$0")/../install_e2e/install_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
install_start "$1" "$2" "$4"
uninstall_driver=$3
mkdir -p "$e2e_dir/d"
ln -sfn "$e2e_dir/d" "$WINEPREFIX/dosdevices/d:"
P='D:\Acme Notes'
U='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Acme Notes 1.2'
account="$e2e_dir/account.txt"

snapshot before
install_silent "/LOG=Z:${account//\//\\} /D=$P"
expect_lines <<<'exit 0'
refute 'box '
for f in Notes.exe Tools/NotesView.exe ReadMe.txt Notes.jsi; do check "[ -f \"$e2e_dir/d/Acme Notes/$f\" ]"; done
check "[ -f \"$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Acme Notes/Acme Notes.lnk\" ]"
check "grep -q '^Exit code: 0 (installed)' \"$account\""
while IFS='|' read -r name value; do
  same "$name $(reg_value "$U" "$name")" "$name $value"
done <<VALUES
DisplayName|REG_SZ    Acme Notes 1.2 1.2.40
DisplayVersion|REG_SZ    1.2.40
InstallLocation|REG_SZ    $P
DisplayIcon|REG_SZ    $P\\Notes.exe
QuietUninstallString|REG_SZ    "C:\\windows\\JOV_UI.EXE" /quiet "$P\\Notes.jsi"
NoRepair|REG_DWORD    0x1
VALUES

run_uninstall "$(reg_value "$U" QuietUninstallString | sed 's/^REG_SZ    //')"
expect_lines <<<'exit 0'
refute 'box '
snapshot after
compare_files before after </dev/null
check "[ -z \"\$(ls -A \"$e2e_dir/d\")\" ]"
compare_registry before after
