# jov make-setup on the demo's manifest with an icon of its own: the output is a PE
# that objdump reads with a right checksum and sections on 4 KiB pages in the file,
# whose payload the project's reader lists like the packed archive, whose resources
# Windows finds, and which installs; a made setup with a large payload installs
# silently without holding that payload in memory.
#   made_setup.sh DRIVER JOV PROBE MANIFEST
. "$(dirname "$0")/../e2e/e2e_lib.sh"
jov=$2 probe=$3 manifest=$4
e2e_start "$1" ""
work="$e2e_dir/work"; mkdir -p "$work"
setup_exe="$work/made.exe"

convert -size 48x48 xc:'#2060a0' -fill white -draw 'circle 24,24 24,8' \
        -define icon:auto-resize=48,32,16 "$work/product.ico"
check "'$jov' make-setup '$manifest' -o '$setup_exe' --icon '$work/product.ico' >'$work/made.out'"
check "'$jov' pack '$manifest' -o '$work/payload.bin' >/dev/null"
check "[ ! -e '$setup_exe.partial' ]"

# objdump reads it; the checksum and the image size are those the headers must hold.
check "i686-w64-mingw32-objdump -p '$setup_exe' >'$work/objdump.txt'"
check "grep -q 'OSP' '$work/objdump.txt'"
check "python3 '$(dirname "$0")/pe_fields.py' '$setup_exe' >'$work/fields.txt'"
check "grep -qi \"CheckSum.*\$(sed -n 's/^checksum //p' '$work/fields.txt')\" '$work/objdump.txt'"
check "grep -qx 'image size ok' '$work/fields.txt'"
check "grep -qx 'file alignment 0x1000' '$work/fields.txt'"
# It imports and is flagged as the program it was made from.
check "python3 '$(dirname "$0")/../imports/check_imports.py' '$setup_exe' >/dev/null"

# The project's reader finds the payload inside the program.
check "'$jov' verify '$setup_exe' >/dev/null"
check "cmp -s <('$jov' list --raw '$setup_exe') <('$jov' list --raw '$work/payload.bin')"

# Windows' resource functions find the same payload and the icon's images.
wine "$probe" "$(winepath -w "$setup_exe" 2>/dev/null)" >"$work/probe.out" 2>&1 </dev/null
tr -d '\r' <"$work/probe.out" >"$work/probe.txt"
python3 - "$work/payload.bin" "$work/product.ico" >"$work/expected.txt" <<'PY'
import struct, sys, zlib
payload = open(sys.argv[1], 'rb').read()
print('payload: %d bytes, crc %08x' % (len(payload), zlib.crc32(payload)))
ico = open(sys.argv[2], 'rb').read()
count = struct.unpack_from('<H', ico, 4)[0]
print('icon group: %d images' % count)
for i in range(count):
    w, h, _, _, _, bits, size, at = struct.unpack_from('<BBBBHHII', ico, 6 + 16 * i)
    print('icon %dx%d %d bits: %d bytes, crc %08x' % (w or 256, h or 256, bits, size, zlib.crc32(ico[at:at + size])))
PY
check "diff '$work/expected.txt' '$work/probe.txt'"

# It installs. The prebuilt program runs the generic script, which shows a licence
# page only for a ?Licence the manifest names: the demo's manifest names none.
drive page=welcome press=2001 page=locations press=2001 \
      page=progress done=2001 page=progress press=2001 page=finish press=2018 page=finish press=1 exit
expect_lines <<'LINES'
page welcome "JovSetup - Jov AudioVision 2"
page finish "JovSetup - Jov AudioVision 2"
exit 0
LINES
folder="$(c_drive)/Program Files/Jov AudioVision"
for f in JovAV.exe Help/ReadMe.txt JovAV.jsi; do
  check "[ -f \"$folder/$f\" ]"
done

# A 50 MB entry that nothing installs: the check reads it through the file, and with the
# sections on pages Wine maps the resource lazily instead of reading it whole at
# start-up. The setup's process (its peak resident set is the peak working set Wine
# reports) stays well below the payload's size: about 30 MB here, 80 MB when read whole.
head -c 52428800 /dev/zero >"$work/big.bin"
{ cat "$manifest"; echo "stored 1 big.bin = $work/big.bin"; } >"$work/big.manifest"
check "'$jov' make-setup '$work/big.manifest' -o '$work/big.exe' >/dev/null 2>&1"
python3 - "$work/big.exe" >"$work/big_run.txt" <<'PY'
import resource, subprocess, sys
r = subprocess.run(['wine', sys.argv[1], '/S', '/D=C:\\Big'], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print('exit %d peak %d MB' % (r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024))
PY
check "grep -q '^exit 0 ' '$work/big_run.txt'"
check "[ \"\$(awk '{print \$4}' '$work/big_run.txt')\" -lt 50 ] || ! cat '$work/big_run.txt'"
check "[ -f '$(c_drive)/Big/JovAV.exe' ]"
