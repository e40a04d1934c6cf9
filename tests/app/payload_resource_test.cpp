// Under Wine: the archive linked into this program as OSP 101 is opened,
// enumerated and validated from the resource; the setup error box shows its texts.
#include <windows.h>
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "app/setup_state.h"
#include "app/payload_resource.h"
#include "app/setup_error.h"

SetupState setup;
PayloadArchive payload;

namespace {

int openResource(uint32_t id) {
    setup.instance = GetModuleHandleA(nullptr);
    setup.payloadResourceId = id;
    return openPayload();
}

TEST(PayloadResource, OpensEnumeratesAndValidatesTheLinkedArchive) {
    ASSERT_EQ(0, openResource(101));
    EXPECT_EQ(1u, payload.directoryGood);
    EXPECT_EQ(9, countEntries(payload, -1));
    EXPECT_STREQ("Fuzz", propertyText(payload, 0, "?desc"));
    EXPECT_EQ(nthEntry(payload, 21, 0), findEntry(payload, -1, "^PROG\\Fuzz\\Fuzz"));
    int32_t licence = findEntry(payload, 10, "Help\\licence.txt");
    ASSERT_NE(-1, licence);
    EXPECT_EQ(nullptr, entryDataInPlace(payload, licence, nullptr));  // deflated
    uint32_t size = 0;
    int crcOk = 0;
    unsigned char* text = readEntry(payload, licence, &size, READ_APPEND_NUL, &crcOk);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(1, crcOk);
    EXPECT_EQ(0, strncmp((const char*)text, "This licence lets you use the program.", 38));
    EXPECT_EQ(size - 1, strlen((const char*)text));
    freeEntryData(text);
    EXPECT_EQ(3u * 32768, requiredInstallSize(payload, 2));

    uint32_t last[2] = {0, 0};
    ProgressSink sink = {[](void* c, uint32_t p, uint32_t t) {
                             ((uint32_t*)c)[0] = p;
                             ((uint32_t*)c)[1] = t;
                         },
                         last};
    EXPECT_EQ(1, validateArchive(payload, &sink));
    EXPECT_GT(last[1], 0u);
    EXPECT_EQ(last[1], last[0]);  // the bar ends full
}

// The entries' data comes from this program's file, at the place the section table gives.
TEST(PayloadResource, ReadsItsEntriesFromItsOwnFile) {
    ASSERT_EQ(0, openResource(101));
    ASSERT_NE(nullptr, payload.source.read);
    std::string read(payload.size, '\0');
    ASSERT_EQ(0, payload.source.read(payload.source.context, 0, &read[0], payload.size));
    EXPECT_EQ(0, memcmp(read.data(), payload.base, payload.size));
}

TEST(PayloadResource, MissingOrForeignResourcesDoNotOpen) {
    EXPECT_EQ(1, openResource(102));  // no such resource
    EXPECT_EQ(1, openResource(103));  // a text file, not an archive
}

struct SeenBox {
    char caption[256];
    char text[1024];
    int found;
};

BOOL CALLBACK findOwnBox(HWND window, LPARAM found) {
    DWORD process = 0;
    char className[16];
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        GetClassNameA(window, className, sizeof className) && !strcmp(className, "#32770")) {
        *(HWND*)found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits for the box, notes what it shows and presses OK.
DWORD WINAPI answerBox(void* context) {
    SeenBox* seen = (SeenBox*)context;
    for (int tries = 0; tries < 400; tries++, Sleep(50)) {
        HWND box = nullptr;
        EnumWindows(findOwnBox, (LPARAM)&box);
        if (!box) continue;
        GetWindowTextA(box, seen->caption, sizeof seen->caption);
        GetDlgItemTextA(box, 0xFFFF, seen->text, sizeof seen->text);
        seen->found = 1;
        PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        return 0;
    }
    return 0;
}

TEST(SetupErrorBox, ShowsTheTextOfEachCodeUnderTheCaption) {
    struct Case { int code; const char* text; const char* shown; };
    const Case cases[] = {
        {0, nullptr,
         "JovSetup encountered an error! Make sure all other programs are closed before re-running the program. "
         "If the problem persists, download the setup file again."},
        {1, "The licence text is missing.", "The licence text is missing."},
        {2, nullptr, "This setup file is corrupt! Please download the file again before re-running it."},
        {3, nullptr,
         "JovSetup encountered a file I/O error. Make sure all other programs are closed before re-running the "
         "program."},
    };
    strcpy(setup.caption, "JovSetup - Jov Demo");
    setup.mainWindow = nullptr;
    for (const Case& c : cases) {
        SeenBox seen = {};
        HANDLE watcher = CreateThread(nullptr, 0, answerBox, &seen, 0, nullptr);
        ASSERT_NE(nullptr, watcher);
        EXPECT_EQ(0, reportSetupError(c.code, c.text));
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
        ASSERT_EQ(1, seen.found) << c.code;
        EXPECT_STREQ("JovSetup - Jov Demo", seen.caption);
        EXPECT_STREQ(c.shown, seen.text) << c.code;
    }
}

}  // namespace
