# Computes, independently of jov, the header fields a rewritten PE image must hold:
# prints "checksum XXXXXXXX" (the image checksum as objdump shows it) and
# "image size ok" when SizeOfImage, the sections and the resource directory agree, and
# "file alignment 0x..." when the headers and every section's raw data keep it.
import struct, sys

data = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', data, 0x3C)[0]
sections, optional_size = struct.unpack_from('<H', data, pe + 6)[0], struct.unpack_from('<H', data, pe + 20)[0]
opt = pe + 24
checksum_at = opt + 64
total = 0
for at in range(0, len(data), 2):
    if at in (checksum_at, checksum_at + 2):
        continue
    total += data[at] | (data[at + 1] << 8 if at + 1 < len(data) else 0)
    total = (total & 0xFFFF) + (total >> 16)
total = (total & 0xFFFF) + (total >> 16)
print('checksum %08x' % (total + len(data)))

section_alignment, file_alignment = struct.unpack_from('<II', data, opt + 32)
image_size, headers_size = struct.unpack_from('<II', data, opt + 56)
resources_at, resources_size = struct.unpack_from('<II', data, opt + 96 + 8 * 2)
end, ok, aligned = 0, True, headers_size % file_alignment == 0
for i in range(sections):
    h = opt + optional_size + 40 * i
    vsize, va, rsize, roff = struct.unpack_from('<IIII', data, h + 8)
    end = max(end, (va + vsize + section_alignment - 1) // section_alignment * section_alignment)
    ok &= rsize == 0 or (roff % file_alignment == 0 and roff + rsize <= len(data))
    aligned &= roff % file_alignment == 0 and rsize % file_alignment == 0
    if va == resources_at:
        ok &= vsize == resources_size and rsize >= vsize
ok &= end == image_size
print('image size ok' if ok else 'image size wrong')
print('file alignment %#x' % file_alignment if aligned else 'file alignment not kept')
