#include "install/shortcuts.h"
#include "install/contained_path.h"
#include "install/engine_flags.h"
#include "install/file_write.h"
#include "install/folder_path.h"
#include "install/progress_bars.h"
#include "install/entry_text.h"
#include "app/setup_state.h"
#include "app/page_protocol.h"
#include "common/fixed_text.h"
#include "payload/link_command.h"
#include <shlobj.h>
#include <string.h>

enum { LINK_PREFIX_LENGTH = 6 };

// The shell serialises the link into memory and our own file code writes it: a new
// file is named in the journal first, an existing one is replaced as a whole or kept.
// (IPersistFile::Save would write the same bytes, but under Wine it also starts a
// helper process for every link and waits for it, 15 to 20 ms apiece.)
static int saveLink(IShellLinkA* link, const char* shortcutPath, const char* target,
                    const char* arguments) {
    if (FAILED(link->SetPath(target)) || FAILED(link->SetArguments(arguments)) ||
        FAILED(link->SetShowCmd(SW_SHOW)))
        return 1;
    IPersistStream* persist = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)))) return 1;
    IStream* stream = nullptr;
    int failed = 1;
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        LARGE_INTEGER zero = {};
        ULARGE_INTEGER size = {};
        HGLOBAL memory = nullptr;
        if (SUCCEEDED(persist->Save(stream, TRUE)) && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &size)) &&
            size.HighPart == 0 && SUCCEEDED(GetHGlobalFromStream(stream, &memory))) {
            const void* bytes = GlobalLock(memory);
            failed = !bytes || writeWholeFile(shortcutPath, bytes, size.LowPart, 0);
            if (bytes) GlobalUnlock(memory);
        }
        stream->Release();
    }
    persist->Release();
    return failed;
}

int createShortcut(const char* shortcutPath, const char* target, const char* arguments,
                   uint32_t flags) {
    if (createParentFolder(shortcutPath, 0)) return 1;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return 1;
    int failed = saveLink(link, shortcutPath, target, arguments);
    link->Release();
    if (failed) return 1;
    if (!(flags & NoLog)) addRecord(&setup.installLog, "WL", shortcutPath, "f");
    return 0;
}

int makeLinkFromEntry(int32_t index) {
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
    char shortcutPath[ENGINE_PATH_CAPACITY];
    if (joinContainedPath(shortcutPath, base, name + LINK_PREFIX_LENGTH, ".lnk")) return 1;

    char command[ENGINE_PATH_CAPACITY];
    if (readEntryText(index, command)) return 1;
    LinkCommand parts;
    const char* fault;
    if (splitLinkCommand(command, &parts, &fault)) return 1;
    // The target ends inside the command's buffer, so it is cut off in place.
    command[parts.target - command + parts.targetLength] = '\0';
    char target[ENGINE_PATH_CAPACITY];
    if (joinContainedPath(target, setup.installFolder, parts.target, nullptr)) return 1;
    return createShortcut(shortcutPath, target, parts.arguments, 0);
}

uint32_t linkStageCount() {
    int32_t stage = controlStageProperty("?MakeLinks");
    return stage == -1 ? 0 : static_cast<uint32_t>(countEntries(payload, stage));
}

int32_t makeLinks(uint32_t base, uint32_t total) {
    int32_t stage = controlStageProperty("?MakeLinks");
    if (stage == -1) return ANSWER_DONE;
    int32_t count = countEntries(payload, stage);
    for (int32_t i = 0; i < count; i++) {
        if (makeLinkFromEntry(nthEntry(payload, stage, i))) return ANSWER_FAILED;
        setProgress(-1, 0, -1, 0, static_cast<int32_t>(base + i + 1), total);
        if (setup.abortRequested) return ANSWER_ABORTED;
    }
    return ANSWER_DONE;
}
