#include "install/extract_entry.h"
#include "install/install_pause.h"
#include "install/background_check.h"
#include "install/contained_path.h"
#include "install/engine_flags.h"
#include "install/entry_text.h"
#include "install/file_date.h"
#include "install/file_in_use.h"
#include "install/file_write.h"
#include "payload/lzma_pieces.h"
#include "payload/solid_read.h"
#include "common/worker_threads.h"
#include "common/folder_links.h"
#include "install/folder_path.h"
#include "install/progress_bars.h"
#include "install/newer_file_question.h"
#include "app/setup_state.h"
#include "app/page_protocol.h"
#include "common/fixed_text.h"
#include "app/path_text.h"
#include "payload/payload_format.h"
#include <string.h>
#include <zlib.h>

enum { PROGRESS_GRANULE = 32768 };
const uint32_t WRITE_PIECE = 256 * 1024;

// Writes the content of an entry to a file begun at its target: what the check kept,
// anything else streamed in pieces straight into the file, a stored entry as it is
// and a deflated one inflated (CRC-checked again either way, so a fault, or a source
// that no longer gives what the check read, cannot pass unnoticed). 0 on success; on 1
// the file was discarded.
struct PieceWriter {
    FileWrite* write;
    bool refused;  // the file took no more: a failure of the disk, not of the content
};

static int takePiece(void* context, const unsigned char* piece, uint32_t length) {
    PieceWriter* writer = static_cast<PieceWriter*>(context);
    writer->refused = writeFilePiece(writer->write, piece, length) != 0;
    return writer->refused;
}

// A content left to the copy to prove that did not decode to its CRC: the setup file
// is corrupt, as the check would have said.
static bool corruptContentMet;

// The copy takes the entries of a solid block in order: they come out of one decoding
// of the block, each handed over as it passes. Only the install worker copies. The
// block's window is counted from the copy's first file of it to the next block or the
// end of the copy.
static SolidRead copyReader;
static int32_t windowBlock = -1;
static uint32_t blockWindow;

// The window the copy decodes index's stream in, counted in the budget: 0 when none is,
// or when the copy's block window already is (the copy waits for no window it holds).
static uint32_t copyWindowFor(int32_t index) {
    SolidPlace place;
    if (!solidPlace(payload, index, &place)) return blockWindow ? 0 : startCopyWindow(index);
    if (place.head != windowBlock) {
        endCopyWindow(blockWindow);
        blockWindow = startCopyWindow(place.head);
        windowBlock = place.head;
    }
    return 0;
}

// A pieced entry is decoded on as many threads as the room for windows holds pieces:
// the copy's own, counted as any stream's window, and one more each for the others.
static int takeRoom(void*, uint32_t bytes) { return takeCopyWindowNow(bytes); }
static void giveRoom(void*, uint32_t bytes) { endCopyWindow(bytes); }

static int streamInCopy(int32_t index, const ContentSink* sink) {
    static const PieceRooms rooms = {takeRoom, giveRoom, nullptr};
    PayloadEntryHeader e;
    if (entryRecord(payload, index, &e) && isPiecedLzma(e))
        return streamPiecedEntry(payload, e, sink, processorCount(), &rooms);
    return streamEntryInOrder(payload, index, sink, &copyReader);
}

static int writeContent(FileWrite& write, int32_t index, uint32_t unpackedSize, uint64_t fileTime, const char* path,
                        bool replacing, bool held) {
    unsigned char* kept = takeCheckedEntry(index);
    bool proving = !kept && copyMustProve(index);
    int opened = openFileWrite(&write, path, replacing, proving);
    if (opened) {
        giveBackCheckedEntry(index, kept);
        return opened;
    }
    write.held = held;
    int failed = 0;
    if (kept) {
        // In pieces as a stream comes: Wine writes one very large buffer several times slower.
        for (uint32_t at = 0; !failed && at < unpackedSize; at += WRITE_PIECE) {
            uint32_t piece = unpackedSize - at < WRITE_PIECE ? unpackedSize - at : WRITE_PIECE;
            failed = writeFilePiece(&write, kept + at, piece);
        }
    } else {
        PieceWriter writer = {&write, false};
        ContentSink sink = {takePiece, &writer};
        uint32_t window = copyWindowFor(index);
        failed = streamInCopy(index, &sink);
        endCopyWindow(window);
        if (failed && proving && !writer.refused) corruptContentMet = true;
    }
    giveBackCheckedEntry(index, kept);
    if (failed) {
        discardFileWrite(&write);
        return 1;
    }
    return finishFileWrite(&write, fileTime);
}

static uint64_t joinFileTime(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The file at path as the probe sees it: present only when it opens for reading.
struct DiskFile {
    bool present;
    uint64_t time;
    uint32_t size;
};

static DiskFile probeFile(const char* path) {
    DiskFile disk = {false, 0, 0};
    // Write sharing too: a file another program holds open for writing is still there.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return disk;
    disk.present = true;
    FILETIME written;
    if (GetFileTime(file, nullptr, nullptr, &written)) disk.time = joinFileTime(written);
    disk.size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return disk;
}

// What lies at the target, asked once: under Wine every lookup of a name that is not
// there reads the whole folder, and most targets are not there. 0 with *found telling
// whether a file is there; 1 when a folder or a link is (nothing may be written through
// or over it).
static int lookAtTarget(const char* path, bool* found) {
    WIN32_FILE_ATTRIBUTE_DATA at;
    *found = GetFileAttributesExA(path, GetFileExInfoStandard, &at) != 0;
    return *found && (at.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// The target below its folder; refused when a folder link on the way would lead the
// file elsewhere (the target itself: lookAtTarget). Asked for every file, never taken
// from a memo of folders seen: a folder can be swapped for a link while the copy runs,
// and the look at a folder that is there costs little next to creating the file.
static int targetPathOf(const char* targetFolder, const char* name,
                        char (&path)[ENGINE_PATH_CAPACITY]) {
    char base[ENGINE_PATH_CAPACITY];
    if (copyText(base, targetFolder ? targetFolder : setup.installFolder)) return 1;
    if (addBackslash(base)) return 1;
    if (joinContainedPath(path, base, name, nullptr)) return 1;
    char folder[ENGINE_PATH_CAPACITY];
    copyText(folder, path);
    *strrchr(folder, '\\') = '\0';
    return crossesFolderLink(folder, strlen(base));
}

static int32_t recordWritten(const char* path, const char* detail, uint32_t flags, uint32_t unpackedSize) {
    if (!(flags & NoLog)) addRecord(&setup.installLog, "WF", path, detail);
    return static_cast<int32_t>(unpackedSize);
}

// Writes the file; d is the newer-file comparison, 2 when nothing was there to compare.
static int32_t writeByPolicy(int32_t index, const char* path, uint32_t flags, uint32_t unpackedSize,
                             uint64_t entryTime, int d, bool held, bool found) {
    FileWrite write;
    if (writeContent(write, index, unpackedSize, entryTime, path, found, held)) return -1;
    static const char* const details[] = {"o", "r", "u", "c"};
    int32_t written = recordWritten(path, details[d + 1], flags, unpackedSize);
    if (write.staysToRestart[0] && !(flags & NoLog)) addRecord(&setup.installLog, "WF", write.staysToRestart, "t");
    if (write.atRestart) setup.restartNeeded = 1;
    return written;
}

// Writes or keeps the file at path (its folder exists) by what is there and the
// newer-file policy. A file another program holds is named in the wizard first; an
// unattended run replaces it as it can, and what that leaves until the restart is
// logged, so that an uninstall before the restart removes it too.
static int32_t placeByPolicy(HWND parent, int32_t index, const char* path, uint32_t flags, uint32_t unpackedSize,
                             uint64_t entryTime) {
    bool found = false;
    if (lookAtTarget(path, &found)) return -1;
    bool log = !(flags & NoLog);
    // A file that is there is kept, whether or not its holder lets it be read.
    if (found && (flags & KeepExisting)) {
        if (log) addRecord(&setup.installLog, "FEF", path, nullptr);
        return 0;
    }
    for (;;) {
        DiskFile disk = found ? probeFile(path) : DiskFile{false, 0, 0};
        int d = disk.present ? compareFileTimes(entryTime, disk.time) : 0;
        if (d == -1 && !(flags & ForceOverwrite) &&
            ((flags & KeepNewerSilently) ||
             !askReplaceNewerFile(path, parent, disk.time, disk.size, entryTime, unpackedSize))) {
            if (log) addRecord(&setup.installLog, "FNF", path, nullptr);
            return 0;
        }
        HeldFileAnswer held = found ? settleHeldFile(parent, path) : HeldFileFree;
        if (held == HeldFileCancelled) return -1;
        // Its holder let nobody read it: now it can be looked at.
        if (held == HeldFileFreed && !disk.present) continue;
        int compared = disk.present && disk.time ? d : 2;
        return writeByPolicy(index, path, flags, unpackedSize, entryTime, compared, held == HeldFileStillHeld, found);
    }
}

int holdsEntryBytes(const char* path, int32_t index) {
    PayloadEntryHeader entry;
    if (!entryRecord(payload, index, &entry)) return 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    uLong crc = crc32(0, nullptr, 0);
    uint32_t total = 0;
    unsigned char buffer[16384];
    DWORD got = 0;
    while (total <= entry.unpackedSize && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        crc = crc32(crc, buffer, got);
        total += got;
    }
    CloseHandle(file);
    return total == entry.unpackedSize && crc == entry.contentCrc;
}

int32_t extractEntry(HWND parent, int32_t index, const char* targetFolder, uint32_t flags) {
    const char* name = nullptr;
    uint32_t unpackedSize = 0;
    uint64_t entryTime = 0;
    if (entryInfo(payload, index, &name, &unpackedSize, nullptr, &entryTime) || !name) return -1;
    char path[ENGINE_PATH_CAPACITY];
    if (targetPathOf(targetFolder, name, path) || createParentFolder(path, flags)) return -1;
    // A folder this run made holds only what this run, or another program meanwhile, put
    // there: the new file is made at once, and what is there looked at only when the
    // name turns out to be taken.
    if (madeByThisRun(path, static_cast<size_t>(strrchr(path, '\\') - path))) {
        FileWrite write;
        int made = writeContent(write, index, unpackedSize, entryTime, path, false, false);
        if (made == 0) return recordWritten(path, "c", flags, unpackedSize);
        if (made != FILE_WRITE_TAKEN) return -1;
    }
    return placeByPolicy(parent, index, path, flags, unpackedSize, entryTime);
}

uint32_t copyModeFlags(const char* mode) {
    if (mode && mode[0] == 'e') return KeepExisting;
    if (mode && mode[0] == 'f') return ForceOverwrite;
    return 0;
}

static uint32_t roundUpToGranule(uint32_t n) {
    uint64_t rounded = (static_cast<uint64_t>(n) + PROGRESS_GRANULE - 1) / PROGRESS_GRANULE * PROGRESS_GRANULE;
    return rounded > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(rounded);
}

static int createFolderStage() {
    char folder[ENGINE_PATH_CAPACITY];
    if (copyText(folder, setup.installFolder)) return 1;
    removeBackslash(folder);
    if (createFolderPath(folder, 0)) return 1;

    int32_t stage = controlStageProperty("?MakeFolders");
    if (stage == -1) return 0;
    int32_t count = countEntries(payload, stage);
    for (int32_t i = 0; i < count; i++) {
        const char* name = nullptr;
        uint32_t size;
        uint16_t flags;
        uint64_t time;
        int32_t index = nthEntry(payload, stage, i);
        if (entryInfo(payload, index, &name, &size, &flags, &time) || !name ||
            joinContainedPath(folder, setup.installFolder, name, nullptr) ||
            crossesFolderLink(folder, strlen(setup.installFolder)) || createFolderPath(folder, 0))
            return 1;
    }
    return 0;
}

static int32_t copyStages() {
    int32_t first = controlStageProperty("?CopyFirst");
    int32_t last = controlStageProperty("?CopyLast");
    if (first == -1 || last == -1) return ANSWER_FAILED;
    uint32_t total = requiredInstallSize(payload, setup.controlStage);
    if (createFolderStage()) return ANSWER_FAILED;
    if (installStopped(&setup.abortRequested)) return ANSWER_ABORTED;

    uint32_t done = 0;
    for (int64_t s = first; s <= last; s++) {
        int32_t stage = static_cast<int32_t>(s);
        int32_t modeIndex = findEntry(payload, stage, "?Mode");
        uint32_t flags = copyModeFlags(propertyText(payload, stage, "?Mode"));
        int32_t count = countEntries(payload, stage);
        for (int32_t i = 0; i < count; i++) {
            int32_t index = nthEntry(payload, stage, i);
            if (index == modeIndex) continue;
            int32_t written = extractEntry(setup.pageWindow, index, nullptr, flags);
            // -1 after a Cancel in the wizard's question for a held file: undone as an Abort.
            if (written == -1) return setup.abortRequested ? ANSWER_ABORTED : ANSWER_FAILED;
            uint32_t step = roundUpToGranule(static_cast<uint32_t>(written));
            done = done > UINT32_MAX - step ? UINT32_MAX : done + step;
            setProgress(-1, 0, static_cast<int32_t>(done), total, -1, 0);
            if (installStopped(&setup.abortRequested)) return ANSWER_ABORTED;
        }
    }
    return ANSWER_DONE;
}

bool copyMetCorruptContent() { return corruptContentMet; }

int32_t runCopyStages() {
    corruptContentMet = false;
    openSolidRead(&copyReader, payload);
    int32_t answer = copyStages();
    closeSolidRead(&copyReader);
    endCopyWindow(blockWindow);
    blockWindow = 0;
    windowBlock = -1;
    return answer;
}
