# Acme Notes with one optional property left out at a time, made by jov make-setup and
# installed unattended: each installs with its default and uninstalls without a trace.
# Then two wizard walks: a product without version and date parts, whose finish page
# has its box unchecked, and one whose finish page shows no box at all.
# Usage: optional_properties.sh SETUP_DRIVER UNINSTALL_DRIVER JOV MANIFEST
. "$(dirname "$0")/../install_e2e/install_lib.sh"
. "$(dirname "$0")/../e2e/prefix_snapshot.sh"
install_start "$1" "" "$3"
uninstall_driver=$2 manifest=$4
U='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Acme Notes 1.2'
folder='C:\Program Files\Acme\Notes'
work="$e2e_dir/work"; mkdir -p "$work"

# The manifest without the property lines matching PATTERN and with LINES added, made
# into $setup_exe (the product's sources are named by full paths).
make_variant() {
  local pattern=$1 lines=$2
  { grep -Ev "^property 0 ($pattern)( |\.)" "$manifest"; printf '%s' "$lines"; } >"$work/variant.manifest"
  setup_exe="$work/variant.exe"
  if ! "$jov_tool" make-setup "$work/variant.manifest" -o "$setup_exe" >"$work/make.out" 2>&1; then
    echo "make-setup failed without $pattern:"; sed 's/^/  | /' "$work/make.out"
    e2e_failed=1
  fi
}

snapshot before
# left out | DisplayVersion | InstallLocation | URLInfoAbout
while IFS='|' read -r left version location site; do
  make_variant "$left" ""
  install_silent ""
  expect_lines <<<'exit 0'
  refute 'box '
  same "$left: $(reg_value "$U" DisplayVersion)" "$left: REG_SZ    $version"
  same "$left: $(reg_value "$U" InstallLocation)" "$left: REG_SZ    $location"
  same "$left: $(reg_value "$U" URLInfoAbout)" "$left: ${site:+REG_SZ    $site}"
  run_uninstall "$(reg_value "$U" QuietUninstallString | sed 's/^REG_SZ    //')"
  expect_lines <<<'exit 0'
done <<CASES
\?Major|0.2.40|$folder|http://www.acme-tools.example
\?Minor|1.0.40|$folder|http://www.acme-tools.example
\?Build|1.2.0|$folder|http://www.acme-tools.example
\?Date|1.2.40|$folder|http://www.acme-tools.example
\?WebSite|1.2.40|$folder|
\?DefLocation|1.2.40|C:\Program Files\Acme Notes 1.2|http://www.acme-tools.example
\?DefGroup|1.2.40|$folder|http://www.acme-tools.example
\?Windows|1.2.40|$folder|http://www.acme-tools.example
\?Bitmap4|1.2.40|$folder|http://www.acme-tools.example
\?Type1|1.2.40|$folder|http://www.acme-tools.example
CASES
snapshot after
compare_files before after </dev/null
compare_registry before after

make_variant '\?Major|\?Minor|\?Build|\?Date' 'property 0 ?RunAtEnd = unchecked
'
drive page=welcome press=2001 page=locations press=2001 page=progress done=2001 page=progress press=2001 \
      page=finish press=1 exit
expect_lines <<'LINES'
  [2005] This setup program will install Acme Notes 1.2 on to your computer.\r\n\r\nClose any other programs you are currently running then click the "Next" button to proceed.\r\n\r\nwww.acme-tools.example
  [2018] Start Acme Notes 1.2
exit 0
LINES
refute '(checked)'
check "[ ! -e '$(c_drive)/Program Files/Acme/Notes/Notes-command-line.txt' ]"

make_variant '\?RunAtEnd' 'property 0 ?RunAtEnd = none
'
drive page=welcome press=2001 page=locations press=2001 page=progress done=2001 page=progress press=2001 \
      page=finish press=1 exit
expect_lines <<'LINES'
  [2005] Acme Notes 1.2 has been successfully set up on your computer. Click "Finish" to close the setup.
exit 0
LINES
refute 'Start Acme Notes 1.2 (checked)'
