# A setup whose copy stage is one solid block (format 2, LZMA, --solid), made by jov
# make-setup from the demo's manifest with some hundred small text files: it installs
# unattended every file byte for byte as jov extract gives it, its log records each of
# them, and its uninstaller removes them again. One changed byte inside the block, with
# the archive CRC made to fit so that only the block's decoding can see it, is the
# corrupt-setup exit with nothing left: the copy, which decodes the block, finds the
# damaged file before it is in place, and the run is rolled back.
#   solid_setup.sh DRIVER JOV PROBE MANIFEST
. "$(dirname "$0")/../e2e/e2e_lib.sh"
jov=$2 manifest=$4
e2e_start "$1" ""
work="$e2e_dir/work"; mkdir -p "$work/docs/sub"

# Small files of the same words, as documentation is: together they compress far better.
python3 - "$work/docs" <<'PY'
import random, sys
random.seed(7)
words = ['alpha', 'bravo', 'kilo', 'lima', 'oscar', 'quebec', 'sierra', 'tango', 'zulu', 'delta']
for i in range(240):
    with open('%s/%s%03d.txt' % (sys.argv[1], 'sub/' if i % 3 == 0 else '', i), 'w') as f:
        for _ in range(random.randint(5, 150)):
            f.write(' '.join(random.choice(words) for _ in range(10)) + '\n')
PY
files=$(find "$work/docs" -type f | wc -l)
{ cat "$manifest"; echo "tree 10 Docs = $work/docs"; } >"$work/docs.manifest"

setup_exe="$work/solid.exe"
check "'$jov' make-setup '$work/docs.manifest' -o '$work/lzma.exe' --format 2 --compression lzma >/dev/null 2>&1"
check "'$jov' make-setup '$work/docs.manifest' -o '$setup_exe' --format 2 --compression lzma --solid >/dev/null 2>&1"
check "'$jov' verify '$setup_exe' >/dev/null"
check "[ \$('$jov' list --raw '$setup_exe' | grep -c ' solid .* Docs.') = $files ]"
# Compressed together the files take about 120 KB less than each on its own.
check "[ \$(stat -c %s '$setup_exe') -lt \$((\$(stat -c %s '$work/lzma.exe') - 65536)) ]"
check "'$jov' extract --quiet '$setup_exe' '$work/extracted' --stage 10"

drive_with '/S /D=C:\Solid' exit
expect_lines <<<'exit 0'
(cd "$work/extracted" && find . -type f) | while read -r f; do
  check "cmp -s '$work/extracted/$f' '$(c_drive)/Solid/$f'"
done
check "[ \$(find '$(c_drive)/Solid/Docs' -type f | wc -l) = $files ]"
check "'$jov' log '$(c_drive)/Solid/JovAV.jsi' >'$work/log.txt'"
check "[ \$(grep -c '^WF=\"C:.Solid.Docs.*\",\"c\"$' '$work/log.txt') = $files ]"

wine 'C:\windows\JOV_UI.EXE' /quiet 'C:\Solid\JovAV.jsi' </dev/null >/dev/null 2>&1
check "[ $? = 0 ]"
check "[ ! -e '$(c_drive)/Solid' ]"

# A byte in the middle of the block's stream, found through the directory of the payload
# inside the program, and the archive CRC computed again over the changed bytes.
python3 - "$setup_exe" "$work/damaged.exe" <<'PY'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
# The magic occurs in the program's code too: the payload is where a whole archive fits.
base = data.find(b'_JovSetup!')
while struct.unpack_from('<HHI', data, base + 10)[0] != 2 or base + struct.unpack_from('<I', data, base + 14)[0] > len(data):
    base = data.find(b'_JovSetup!', base + 1)
size = struct.unpack_from('<I', data, base + 14)[0]
count, directory, directory_size = struct.unpack_from('<III', data, base + 22)
records = bytes(data[base + directory:base + directory + directory_size])
if struct.unpack_from('<H', data, base + 12)[0] == 1:  # the directory is deflated
    records = zlib.decompress(records, -15)
at, head = 0, None
for index in range(count):
    offset, length, stage, crc, stored, unpacked, time, last, flags = struct.unpack_from('<IIIIIIQIH', records, at)
    if flags == 0x202 and last >= index:
        head = (offset, stored)
    at += length
data[base + head[0] + head[1] // 2] ^= 0x20
struct.pack_into('<I', data, base + 18, zlib.crc32(bytes(data[base + 22:base + size])))
open(sys.argv[2], 'wb').write(data)
PY
check "! '$jov' verify '$work/damaged.exe' 2>&1 | grep -q 'archive CRC'"
setup_exe="$work/damaged.exe"
drive_with '/S /D=C:\Damaged' exit
expect_lines <<<'exit 3'
check "[ ! -e '$(c_drive)/Damaged' ]"
