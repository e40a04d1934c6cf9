#include "install/shortcuts.h"
#include "install/install_pause.h"
#include "install/contained_path.h"
#include "install/engine_flags.h"
#include "install/file_write.h"
#include "install/folder_path.h"
#include "install/progress_bars.h"
#include "install/entry_text.h"
#include "app/setup_state.h"
#include "app/page_protocol.h"
#include "common/fixed_text.h"
#include "common/worker_threads.h"
#include "payload/link_command.h"
#include <shlobj.h>
#include <stdlib.h>
#include <string.h>

enum { LINK_PREFIX_LENGTH = 6 };

// A shortcut of the link stage: where it goes, its target and arguments.
struct LinkSpec {
    char path[ENGINE_PATH_CAPACITY];
    char target[ENGINE_PATH_CAPACITY];
    char arguments[ENGINE_PATH_CAPACITY];
};

// The link's bytes as the shell serialises them, in memory (malloc; the caller frees).
// Our own file code writes them: a new file is named in the journal first, an existing
// one is replaced as a whole or kept. (IPersistFile::Save would write the same bytes,
// but under Wine it also starts a helper process for every link and waits for it, 15
// to 20 ms apiece.) COM must be initialised on the calling thread. 0 or 1.
static int serialiseLink(const char* target, const char* arguments, unsigned char** bytes, uint32_t* size) {
    *bytes = nullptr;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return 1;
    IPersistStream* persist = nullptr;
    IStream* stream = nullptr;
    if (SUCCEEDED(link->SetPath(target)) && SUCCEEDED(link->SetArguments(arguments)) &&
        SUCCEEDED(link->SetShowCmd(SW_SHOW)) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        LARGE_INTEGER zero = {};
        ULARGE_INTEGER end = {};
        HGLOBAL memory = nullptr;
        if (SUCCEEDED(persist->Save(stream, TRUE)) && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &end)) &&
            end.HighPart == 0 && SUCCEEDED(GetHGlobalFromStream(stream, &memory))) {
            const void* saved = GlobalLock(memory);
            *bytes = saved ? static_cast<unsigned char*>(malloc(end.LowPart ? end.LowPart : 1)) : nullptr;
            if (*bytes) memcpy(*bytes, saved, end.LowPart);
            *size = end.LowPart;
            if (saved) GlobalUnlock(memory);
        }
    }
    if (stream) stream->Release();
    if (persist) persist->Release();
    link->Release();
    return *bytes ? 0 : 1;
}

static int writeLink(const char* path, const unsigned char* bytes, uint32_t size, uint32_t flags) {
    if (writeWholeFile(path, bytes, size, 0)) return 1;
    if (!(flags & NoLog)) addRecord(&setup.installLog, "WL", path, "f");
    return 0;
}

int createShortcut(const char* shortcutPath, const char* target, const char* arguments,
                   uint32_t flags) {
    unsigned char* bytes;
    uint32_t size;
    if (createParentFolder(shortcutPath, 0) || serialiseLink(target, arguments, &bytes, &size)) return 1;
    int failed = writeLink(shortcutPath, bytes, size, flags);
    free(bytes);
    return failed;
}

static int linkSpecOf(int32_t index, LinkSpec* spec) {
    const char* name = nullptr;
    uint32_t size;
    uint16_t entryFlags;
    uint64_t fileTime;
    if (entryInfo(payload, index, &name, &size, &entryFlags, &fileTime) || !name) return 1;
    const char* base;
    if (_strnicmp(name, "^PROG\\", LINK_PREFIX_LENGTH) == 0)
        base = setup.groupFolder;
    else if (_strnicmp(name, "^DESK\\", LINK_PREFIX_LENGTH) == 0)
        base = setup.desktopFolder;
    else
        return 1;
    if (joinContainedPath(spec->path, base, name + LINK_PREFIX_LENGTH, ".lnk")) return 1;

    char command[ENGINE_PATH_CAPACITY];
    if (readEntryText(index, command)) return 1;
    LinkCommand parts;
    const char* fault;
    if (splitLinkCommand(command, &parts, &fault)) return 1;
    // The target ends inside the command's buffer, so it is cut off in place.
    command[parts.target - command + parts.targetLength] = '\0';
    return joinContainedPath(spec->target, setup.installFolder, parts.target, nullptr) ||
           copyText(spec->arguments, parts.arguments);
}

int makeLinkFromEntry(int32_t index) {
    LinkSpec spec;
    return linkSpecOf(index, &spec) || createShortcut(spec.path, spec.target, spec.arguments, 0);
}

uint32_t linkStageCount() {
    int32_t stage = controlStageProperty("?MakeLinks");
    return stage == -1 ? 0 : static_cast<uint32_t>(countEntries(payload, stage));
}

// The link stage's shortcuts are serialised by a few threads at once (the shell takes
// 1.5 to 3 ms per link under Wine to look at its target), then written in archive
// order by the calling thread, which alone touches the disk, the journal and the log.
// They go in batches, so that an abort is seen soon whatever the number of links.
struct LinkJob {
    LinkSpec spec;
    int unusable;          // the entry gives no shortcut
    unsigned char* bytes;  // null when the shell could not serialise it
    uint32_t size;
};

struct LinkJobs {
    LinkJob* jobs;
    LONG count;
    volatile LONG next;
};

enum { LINK_BATCH = 32, MOST_LINK_THREADS = 4 };

static void serialiseJobs(void* context) {
    LinkJobs* all = static_cast<LinkJobs*>(context);
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (LONG i; (i = InterlockedIncrement(&all->next) - 1) < all->count;) {
        LinkJob& job = all->jobs[i];
        if (!job.unusable) serialiseLink(job.spec.target, job.spec.arguments, &job.bytes, &job.size);
    }
    if (SUCCEEDED(com)) CoUninitialize();
}

// Entries first to first + count - 1 of the link stage; jobs holds count.
static int32_t makeLinkBatch(int32_t stage, int32_t first, int32_t count, LinkJob* jobs, uint32_t base,
                             uint32_t total) {
    memset(jobs, 0, static_cast<size_t>(count) * sizeof *jobs);
    for (int32_t i = 0; i < count; i++)
        jobs[i].unusable = linkSpecOf(nthEntry(payload, stage, first + i), &jobs[i].spec);
    LinkJobs all = {jobs, count, 0};
    unsigned threads = processorCount();
    if (threads > MOST_LINK_THREADS) threads = MOST_LINK_THREADS;
    runOnThreads(threads < static_cast<unsigned>(count) ? threads : static_cast<unsigned>(count), serialiseJobs, &all);

    int32_t answer = ANSWER_DONE;
    for (int32_t i = 0; i < count && answer == ANSWER_DONE; i++) {
        const LinkJob& job = jobs[i];
        if (job.unusable || createParentFolder(job.spec.path, 0) || !job.bytes ||
            writeLink(job.spec.path, job.bytes, job.size, 0)) {
            answer = ANSWER_FAILED;
        } else {
            setProgress(-1, 0, -1, 0, static_cast<int32_t>(base + first + i + 1), total);
            if (installStopped(&setup.abortRequested)) answer = ANSWER_ABORTED;
        }
    }
    for (int32_t i = 0; i < count; i++) free(jobs[i].bytes);
    return answer;
}

int32_t makeLinks(uint32_t base, uint32_t total) {
    int32_t stage = controlStageProperty("?MakeLinks");
    if (stage == -1) return ANSWER_DONE;
    int32_t count = countEntries(payload, stage);
    LinkJob* jobs = static_cast<LinkJob*>(malloc(LINK_BATCH * sizeof(LinkJob)));
    if (!jobs) return ANSWER_FAILED;
    int32_t answer = ANSWER_DONE;
    for (int32_t first = 0; first < count && answer == ANSWER_DONE; first += LINK_BATCH)
        answer = makeLinkBatch(stage, first, count - first < LINK_BATCH ? count - first : LINK_BATCH, jobs, base,
                               total);
    free(jobs);
    return answer;
}
