# Reproducible setups: the shipped programs carry no link time, and the demo product
# made into a setup from two trees of the same sources, dated differently and lying
# at other places, gives the same bytes when SOURCE_DATE_EPOCH names the sources' time.
# Without it the two setups differ by their files' dates (the check can tell).
#   reproducible.sh JOV MANIFEST PROGRAM...
set -u
jov=$1 manifest=$2; shift 2
failed=0
check() { eval "$1" || { echo "check failed: $1"; failed=1; }; }

for program in "$@"; do
  stamp=$(python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read()
print(struct.unpack_from("<I", d, struct.unpack_from("<I", d, 0x3C)[0] + 8)[0])' "$program")
  check "[ '$stamp' = 0 ]  # the PE time stamp of $program"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/jov-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Each tree holds every source the manifest names, at the same place below it.
for tree in one two; do
  mkdir -p "$work/$tree/sources"
  n=0
  while IFS= read -r line; do
    case $line in
      file\ *|stored\ *)
        source=${line#*= }; n=$((n + 1))
        cp "$source" "$work/$tree/sources/$n"
        line="${line%%= *}= sources/$n" ;;
    esac
    printf '%s\n' "$line"
  done <"$manifest" >"$work/$tree/product.manifest"
done
# Both later than the commit, as checkouts and builds are.
touch -d '1 hour ago' "$work/one/sources/"*
touch -d 'now' "$work/two/sources/"*
epoch=$(date -u -d '2020-01-01 00:00:00' +%s)

for tree in one two; do
  check "SOURCE_DATE_EPOCH=$epoch '$jov' make-setup '$work/$tree/product.manifest' -o '$work/$tree/setup.exe' >/dev/null"
done
check "cmp -s '$work/one/setup.exe' '$work/two/setup.exe'"
check "'$jov' list --raw '$work/one/setup.exe' | grep -q '2020-01-01 00:00:00'"
for tree in one two; do
  check "'$jov' make-setup '$work/$tree/product.manifest' -o '$work/$tree/dated.exe' >/dev/null"
done
check "! cmp -s '$work/one/dated.exe' '$work/two/dated.exe'"
exit $failed
