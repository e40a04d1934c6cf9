# Sourced by the make-setup benchmarks: the jov manifest and the NSIS script of a product
# that bench/install/make_files.py made in WORK, the same files for both.
#   write_product WORK NAME MAIN_EXE [MANIFEST_LINE...]
write_product() {
  local work=$1 name=$2 main=$3
  shift 3
  {
    printf 'property 0 ?Company = Bench Tools\nproperty 0 ?Desc = %s\n' "$name"
    printf 'property 0 ?MainEXE = %s\nproperty 2 ?CopyFirst = 10\nproperty 2 ?CopyLast = 10\n' "$main"
    [ $# -eq 0 ] || printf '%s\n' "$@"
    cat "$work/copy_stage.txt"
  } >"$work/manifest.txt"
  cat >"$work/bench.nsi" <<NSI
Name "$name"
OutFile "$work/nsis.exe"
SetCompressor /SOLID zlib
InstallDir "\$PROGRAMFILES\\$name"
RequestExecutionLevel admin
Section
!include "$work/nsis_files.nsh"
SectionEnd
NSI
}
