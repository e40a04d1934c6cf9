#include "payload/payload_file.h"
#include "payload/image_sections.h"

namespace {

enum { MODULE_PATH_CAPACITY = 1024, HEADER_PAGE = 4096 };

// The one open file of the run's payload: it stays open until the process ends.
struct PayloadFile {
    HANDLE file;
    uint64_t archiveAt;  // file offset of the archive's first byte
};
PayloadFile payloadFile = {INVALID_HANDLE_VALUE, 0};

// Positioned reads: the threads of the check and the copy share the handle without a
// file pointer between them.
int readPayloadFile(void* context, uint32_t at, void* buffer, uint32_t length) {
    const PayloadFile* f = static_cast<const PayloadFile*>(context);
    unsigned char* into = static_cast<unsigned char*>(buffer);
    while (length) {
        uint64_t where = f->archiveAt + at;
        OVERLAPPED place = {};
        place.Offset = static_cast<DWORD>(where);
        place.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD got = 0;
        if (!ReadFile(f->file, into, length, &got, &place) || got == 0) return 1;
        into += got;
        at += got;
        length -= got;
    }
    return 0;
}

}  // namespace

int readPayloadFromFile(HMODULE module, PayloadArchive* archive) {
    if (payloadFile.file != INVALID_HANDLE_VALUE) CloseHandle(payloadFile.file);
    payloadFile.file = INVALID_HANDLE_VALUE;
    const unsigned char* image = reinterpret_cast<const unsigned char*>(module);
    uint64_t archiveAt = 0;
    // The first page of a loaded image holds its headers and section table.
    if (!archive->base || archive->base < image ||
        imageFileOffset(image, HEADER_PAGE, static_cast<uint32_t>(archive->base - image), archive->size,
                        &archiveAt))
        return 1;
    WCHAR path[MODULE_PATH_CAPACITY];
    DWORD length = GetModuleFileNameW(module, path, MODULE_PATH_CAPACITY);
    if (length == 0 || length >= MODULE_PATH_CAPACITY) return 1;
    // No write sharing: while the handle is open nobody can change the file, so what
    // the copy reads is what the check read. Renaming the running setup still works.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    payloadFile.file = file;
    payloadFile.archiveAt = archiveAt;
    ArchiveSource source = {readPayloadFile, &payloadFile};
    if (readArchiveThrough(archive, source) == 0) return 0;
    CloseHandle(file);
    payloadFile.file = INVALID_HANDLE_VALUE;
    return 1;
}
