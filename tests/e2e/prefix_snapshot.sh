# Sourced after e2e_lib.sh: what an installation may change in the prefix, before and
# after, so a scenario can show that it left exactly what it should.
#   snapshot NAME            the files and folders of drive C: outside the Windows folder,
#                            and every key and value below HKLM\Software
#   compare_files A B        the file differences ('< ./path', '> ./path') must be those
#                            read from stdin; prints the difference otherwise
#   compare_registry A B     the registry must be the same, but for the audio devices Wine
#                            records the first time a program plays a sound
snapshot() {
  software_registry >"$e2e_dir/$1.reg"
  (cd "$(c_drive)" && find . -path ./windows -prune -o -print | LC_ALL=C sort) >"$e2e_dir/$1.files"
}

compare_files() {
  diff "$e2e_dir/$1.files" "$e2e_dir/$2.files" | grep '^[<>]' >"$e2e_dir/files.diff"
  if ! diff - "$e2e_dir/files.diff" >"$e2e_dir/files.unexpected"; then
    echo "files differ from $1 to $2:"; head -40 "$e2e_dir/files.unexpected"; e2e_failed=1
  fi
}

compare_registry() {
  diff "$e2e_dir/$1.reg" "$e2e_dir/$2.reg" | grep '^[<>]' |
    grep -Ev '^> \[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\MMDevices(\\\\|\])' >"$e2e_dir/registry.diff"
  if [ -s "$e2e_dir/registry.diff" ]; then
    echo "registry differs from $1 to $2:"; head -40 "$e2e_dir/registry.diff"; e2e_failed=1
  fi
}
