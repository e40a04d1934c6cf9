# Acme Notes declaring file types over the machine's own, ".txt" of "txtfile" and ".htm"
# of "htmlfile", beside its own ".anote": while it is installed the machine's classes
# keep their descriptions and open commands and gain only the product's other verbs;
# after the uninstall the registry is as it was before.
# Usage: file_types.sh SETUP_DRIVER SETUP.EXE UNINSTALL_DRIVER JOV
. "$(dirname "$0")/../install_e2e/install_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
install_start "$1" "$2" "$4"
uninstall_driver=$3
U='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Acme Notes 1.2'
account="$e2e_dir/account.txt"
notes='"C:\Program Files\Acme\Notes\Notes.exe"'

# As on Windows, the extensions name the classes.
wine reg add 'HKCR\.txt' /ve /d txtfile /f >/dev/null 2>&1 </dev/null
wine reg add 'HKCR\.htm' /ve /d htmlfile /f >/dev/null 2>&1 </dev/null
txt_open=$(reg_default 'HKCR\txtfile\shell\open\command')
html_open=$(reg_default 'HKCR\htmlfile\shell\open\command')
check "[ -n '$txt_open' ] && [ -n '$html_open' ]"

snapshot before
install_silent "/LOG=Z:${account//\//\\}"
expect_lines <<<'exit 0'
while IFS='|' read -r key value; do
  same "$key $(reg_default "$key")" "$key $value"
done <<VALUES
HKCR\.txt|REG_SZ    txtfile
HKCR\txtfile|REG_SZ    Text Document
HKCR\txtfile\shell\open\command|$txt_open
HKCR\txtfile\shell\Annotate\command|REG_SZ    $notes /annotate "%1"
HKCR\.htm|REG_SZ    htmlfile
HKCR\htmlfile\shell\open\command|$html_open
HKCR\.anote|REG_SZ    AcmeNotes.Page
HKCR\AcmeNotes.Page\shell\open\command|REG_SZ    $notes "%1"
VALUES
for kept in 'HKCR\txtfile' 'HKCR\txtfile\shell\open\command' 'HKCR\htmlfile\shell\open\command'; do
  check "tr -d '\r' <'$account' | grep -qxF 'Kept, it was there before: $kept'"
done

run_uninstall "$(reg_value "$U" QuietUninstallString | sed 's/^REG_SZ    //')"
expect_lines <<<'exit 0'
snapshot after
compare_files before after </dev/null
compare_registry before after
