# Setups of archive format 2 made by jov make-setup from the demo's manifest with files
# that occur twice: with deflate and with LZMA, each installs unattended every file
# byte for byte as jov extract gives it, duplicates included, and stores the twice-
# occurring file once. One changed byte inside an LZMA entry of such a setup is the
# corrupt-setup exit before anything is written.
#   format_two.sh DRIVER JOV PROBE MANIFEST
. "$(dirname "$0")/../e2e/e2e_lib.sh"
jov=$2 manifest=$4
e2e_start "$1" ""
work="$e2e_dir/work"; mkdir -p "$work"

# A file of 2 MB that LZMA compresses well and that the manifest names three times.
python3 - "$work/words.txt" <<'PY'
import random, sys
random.seed(4)
words = ['alpha', 'bravo', 'kilo', 'lima', 'oscar', 'quebec', 'sierra', 'tango', 'zulu']
with open(sys.argv[1], 'w') as f:
    while f.tell() < 2 << 20:
        f.write(' '.join(random.choice(words) for _ in range(12)) + '\n')
PY
{ cat "$manifest"
  echo "file 10 Words\\words.txt = $work/words.txt"
  echo "file 10 Words\\again.txt = $work/words.txt"
  echo "file 10 Words\\third copy.txt = $work/words.txt"
} >"$work/twice.manifest"

check "'$jov' make-setup '$work/twice.manifest' -o '$work/plain.exe' >/dev/null 2>&1"
for form in deflate lzma; do
  setup_exe="$work/$form.exe" kind=$form
  [ $form = deflate ] && kind=deflated
  check "'$jov' make-setup '$work/twice.manifest' -o '$setup_exe' --format 2 --compression $form >/dev/null 2>&1"
  check "'$jov' verify '$setup_exe' >/dev/null"
  # The text is stored once: the setup is smaller than format 1's by about two copies.
  check "[ \$(stat -c %s '$setup_exe') -lt \$((\$(stat -c %s '$work/plain.exe') - 2 * \$(gzip -9c '$work/words.txt' | wc -c) + 4096)) ]"
  check "'$jov' list --raw '$setup_exe' | grep -q ' $kind  *=[0-9].* Words.again.txt'"
  check "'$jov' extract --quiet '$setup_exe' '$work/$form-extracted' --stage 10"
  drive_with "/S /D=C:\\$form" exit
  expect_lines <<<'exit 0'
  (cd "$work/$form-extracted" && find . -type f) | while read -r f; do
    check "cmp -s '$work/$form-extracted/$f' '$(c_drive)/$form/$f'"
  done
  check "cmp -s '$work/words.txt' '$(c_drive)/$form/Words/third copy.txt'"
done

# A byte in the middle of the largest LZMA entry's data, found through the directory of
# the payload inside the program: the check fails, exit 3, and no file is written.
python3 - "$work/lzma.exe" "$work/damaged.exe" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
# The magic occurs in the program's code too: the payload is where a whole archive fits.
base = data.find(b'_JovSetup!')
while struct.unpack_from('<HHI', data, base + 10)[0] != 2 or base + struct.unpack_from('<I', data, base + 14)[0] > len(data):
    base = data.find(b'_JovSetup!', base + 1)
count, directory, size = struct.unpack_from('<III', data, base + 22)
records = bytes(data[base + directory:base + directory + size])
if struct.unpack_from('<H', data, base + 12)[0] == 1:  # the directory is deflated
    records = zlib.decompress(records, -15)
at, best = 0, None
for _ in range(count):
    offset, length, stage, crc, stored, unpacked = struct.unpack_from('<IIIIII', records, at)
    flags = struct.unpack_from('<H', records, at + 36)[0]
    if flags == 2 and (best is None or stored > best[1]):
        best = (offset, stored)  # version 2: the record names where the data starts
    at += length
data[base + best[0] + best[1] // 2] ^= 0x20
open(sys.argv[2], 'wb').write(data)
PY
setup_exe="$work/damaged.exe"
drive_with "/S /D=C:\\Damaged" exit
expect_lines <<<'exit 3'
check "[ ! -e '$(c_drive)/Damaged' ]"
