/*
 * Supplies the engine tests with the global records the engine works on and with the means to set
 * up a case and look at its outcome. A test loads an archive into payload, may patch its bytes,
 * points setup at a scratch folder through resetEngine, runs the engine, and then reads back the
 * log, the files or the registry. The archive's bytes live in one static buffer that payload is
 * opened over, so the patch functions and payload work on the same memory. DialogAnswerer runs a
 * second thread that clicks through the dialogs the engine opens; its lock guards what that thread
 * collects.
 */
#include "engine_support.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include "app/page_protocol.h"
#include "payload/payload_format.h"

SetupState setup;
PayloadArchive payload;
// ProductScript gives this answer to whatever event it is asked about. resetEngine leaves it
// alone, so a test that changes it has to put it back.
int32_t eventAnswer = ANSWER_NOT_HANDLED;

int32_t ProductScript(uint32_t, uint32_t, uintptr_t) { return eventAnswer; }

// payload is opened on a pointer into this buffer. Its bytes may be changed in place, but resizing
// it could move them away from under payload; a different size has to go through loadArchiveBytes.
static std::vector<unsigned char> loaded;

std::vector<unsigned char>& archiveBytes() { return loaded; }

// The build folder as Wine sees it: drive Z: is the Unix root.
static std::string fixturePath(const char* name) {
    // With a fixture folder of /src/build, the name engine.jsa becomes Z:\src\build\engine.jsa.
    std::string path = std::string("Z:") + JOV_FIXTURE_DIR + "/" + name;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

int loadTestArchive(const char* name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    if (!in) return 1;
    return loadArchiveBytes(std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>()));
}

// Both places of an entry's header: inline at headerOffset and in the directory.
static std::vector<unsigned char*> entryHeaders(int32_t index) {
    unsigned char* base = loaded.data();
    uint32_t at = readLe32(base + ARCHIVE_AT_DIRECTORY_OFFSET);
    // Directory records vary in length, so the one at index is reached by adding up the lengths
    // before it: with lengths of 64 and 80, entry 2 lies 144 bytes into the directory. index is
    // not checked here and has to be that of an existing entry.
    for (int32_t i = 0; i < index; i++) at += readLe32(base + at + ENTRY_AT_HEADER_LENGTH);
    // The order counts: patchEntryText takes element 0, the inline header, because the content
    // follows that one.
    return {base + readLe32(base + at + ENTRY_AT_HEADER_OFFSET), base + at};
}

void patchEntryName(int32_t index, const char* newName) {
    for (unsigned char* header : entryHeaders(index)) {
        uint16_t capacity = readLe16(header + ENTRY_AT_NAME_LENGTH);
        // Strictly less, so at least one NUL remains behind the name: a field of 20 bytes takes 19
        // characters at most.
        ASSERT_LT(strlen(newName), capacity);
        memset(header + ENTRY_AT_NAME, 0, capacity);
        memcpy(header + ENTRY_AT_NAME, newName, strlen(newName));
    }
    // The index holds the names in order: it is built again for the new one.
    closeArchive(&payload);
    ASSERT_EQ(0, openArchive(&payload, loaded.data(), static_cast<uint32_t>(loaded.size())));
}

void patchEntryText(int32_t index, const char* text) {
    unsigned char* header = entryHeaders(index)[0];
    uint32_t size = readLe32(header + ENTRY_AT_STORED_SIZE);
    // Only stored content lies in the archive as plain bytes; text written over a compressed
    // stream would not come out as that text.
    ASSERT_EQ(PAYLOAD_FLAG_STORED, readLe16(header + ENTRY_AT_FLAGS));
    ASSERT_LT(strlen(text), size);
    unsigned char* data = header + readLe32(header + ENTRY_AT_HEADER_LENGTH);
    memset(data, 0, size);
    memcpy(data, text, strlen(text));
}

int loadArchiveBytes(const std::vector<unsigned char>& bytes) {
    // A copy is kept, so the caller's vector may go out of scope while payload stays open.
    loaded = bytes;
    closeArchive(&payload);
    return openArchive(&payload, loaded.data(), static_cast<uint32_t>(loaded.size()));
}

void patchEntryFileTime(int32_t index, uint64_t fileTime) {
    // Both headers get the time, so they go on agreeing. The archive is not opened again as it is
    // after a renaming, because the order of the names is unchanged.
    for (unsigned char* header : entryHeaders(index)) writeLe64(header + ENTRY_AT_FILE_TIME, fileTime);
}

// Empties folder and removes it. The name has to end with a backslash, since the search pattern
// and the paths below are made by plain appending.
static void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // Following these two would search the same folder without end or climb into its
            // parent.
            if (name == "." || name == "..") continue;
            std::string path = folder + name;
            // DeleteFile refuses a read-only file, and one of the tests makes such a file.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path + "\\");
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &found));
        // Closed before the folder is removed, because an open search can keep the folder in use.
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string scratchFolder(const std::string& name) {
    // CreateDirectory makes one level only, so the parent comes first. That it mostly exists
    // already does no harm, as the result is not looked at.
    CreateDirectoryA("C:\\jovtest", nullptr);
    std::string folder = "C:\\jovtest\\" + name + "\\";
    removeTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Resets just the fields named here. Others, such as silent and productName, keep what an earlier
// test gave them, so a test that sets silent has to clear it again.
void resetEngine(const std::string& folder) {
    discardInstallLog(&setup.installLog);
    createInstallLog(&setup.installLog, INSTALL_LOG_INITIAL_CAPACITY);
    setup.newerFileAnswer = 0;
    setup.lastFolderPath[0] = '\0';
    setup.lastKeyPath[0] = '\0';
    setup.abortRequested = 0;
    setup.restartNeeded = 0;
    setup.controlStage = 2;
    setup.instance = GetModuleHandleA(nullptr);
    setup.pageWindow = nullptr;
    setup.mainWindow = nullptr;
    // The three folders are only named, with their closing backslash, and not created: a test that
    // needs one on disk makes it or lets the engine do so.
    snprintf(setup.installFolder, sizeof setup.installFolder, "%sProduct\\", folder.c_str());
    snprintf(setup.groupFolder, sizeof setup.groupFolder, "%sGroup\\", folder.c_str());
    snprintf(setup.desktopFolder, sizeof setup.desktopFolder, "%sDesktop\\", folder.c_str());
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &setup.workArea, 0);
}

std::string logText() {
    return setup.installLog.text ? std::string(setup.installLog.text, setup.installLog.length) : "";
}

std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::string text = logText();
    size_t at = 0, end;
    // Only lines closed by CR LF are returned. For "a\r\nb\r\nc" the start moves from 0 to 3 to 6,
    // giving a and b; the c without an end is left out.
    while ((end = text.find("\r\n", at)) != std::string::npos) {
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

int32_t entryIndex(int32_t stage, const char* name) { return findEntry(payload, stage, name); }

uint64_t entryTime(int32_t index) {
    const char* name;
    uint32_t size;
    uint16_t flags;
    uint64_t time = 0;
    entryInfo(payload, index, &name, &size, &flags, &time);
    return time;
}

// True for a folder as well as for a file.
bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A missing file reads as empty text, so a test that must tell the two apart also asks fileExists
// or folderNames.
std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileText(const std::string& path, const std::string& text, uint64_t time) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    DWORD written;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // A time of 0 leaves the file with the moment of its writing.
    if (time) {
        // FILETIME takes the low half first: 0x0000000100000002 becomes low 2, high 1.
        FILETIME t = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        SetFileTime(file, &t, &t, &t);
    }
    CloseHandle(file);
}

uint64_t fileWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Lists subfolders along with files, in the order the file system returns them. A folder that
// cannot be searched gives an empty list, the same as an empty folder.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

static void snapshotInto(const std::string& folder, std::vector<std::string>& lines) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Folders get a line of their own, ending in a backslash, so that an empty folder made
            // or removed shows up too.
            lines.push_back(path + "\\");
            snapshotInto(path + "\\", lines);
        } else {
            lines.push_back(path + " " + std::to_string(fileWriteTime(path)) + " " + readFileText(path));
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

std::vector<std::string> treeSnapshot(const std::string& folder) {
    std::vector<std::string> lines;
    snapshotInto(folder, lines);
    // The order of a search is not guaranteed, and without sorting two snapshots of an unchanged
    // tree could differ.
    std::sort(lines.begin(), lines.end());
    return lines;
}

RegValue readRegValue(HKEY root, const std::string& key, const char* name) {
    RegValue value = {false, 0, ""};
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return value;
    // Values have to fit into these 1024 bytes; for a longer one the query fails and exists stays
    // false.
    char data[1024];
    DWORD size = sizeof data;
    if (RegQueryValueExA(k, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
        value.exists = true;
        // The stored size of a string counts its NUL: "abc" is 4 bytes in the registry and comes
        // back as 3 characters.
        if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && size && data[size - 1] == '\0') size--;
        value.data.assign(data, size);
    }
    RegCloseKey(k);
    return value;
}

bool regKeyExists(HKEY root, const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

void setRegValue(HKEY root, const std::string& key, const char* name, const std::string& text) {
    HKEY k;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
    RegCloseKey(k);
}

void deleteRegTree(HKEY root, const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | KEY_WRITE, &k) != ERROR_SUCCESS) return;
    char child[256];
    DWORD size;
    // The index stays 0 because each deletion moves the next child into that place. size is set
    // again every time, as the call overwrites it with the length of the name. The children go
    // first, since RegDeleteKey refuses a key that has subkeys.
    while (size = sizeof child, RegEnumKeyExA(k, 0, child, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        deleteRegTree(k, child);
    RegCloseKey(k);
    RegDeleteKeyA(root, key.c_str());
}

static std::string itemText(HWND window, int id) {
    char text[512] = "";
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// Called by EnumWindows for each top-level window; TRUE lets the enumeration go on, whether or not
// this window was answered.
static BOOL CALLBACK answerWindow(HWND window, LPARAM context) {
    auto* self = reinterpret_cast<DialogAnswerer*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    // #32770 is the window class of Windows dialogs, message boxes included. Dialogs of other
    // processes are left alone, as are those not yet shown.
    if (process != GetCurrentProcessId() || strcmp(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    EnterCriticalSection(&self->lock);
    // The newer-file question is known by having both of these controls; any other dialog is
    // handled as a message box.
    if (GetDlgItem(window, 2005) && GetDlgItem(window, 2012)) {
        self->questions++;
        self->newerFileTexts = {itemText(window, 2005), itemText(window, 2006), itemText(window, 2007),
                                itemText(window, 2008)};
        if (self->escapeFirst) {
            // SendMessage returns once the dialog has handled the command, so after the short
            // sleep IsWindow tells whether Escape closed it.
            SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
            Sleep(50);
            self->escapeClosed = self->escapeClosed || !IsWindow(window);
        }
        // Posted, not sent, so this thread does not wait for whatever the click sets off.
        PostMessageA(GetDlgItem(window, self->newerFileButton), BM_CLICK, 0, 0);
    } else {
        // 0xFFFF is the id Windows gives the text of a message box.
        self->boxes.push_back(itemText(window, 0xFFFF));
        // Cancel where a box has no OK (Retry and Cancel for a file in use).
        HWND ok = GetDlgItem(window, IDOK);
        PostMessageA(ok ? ok : GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    }
    LeaveCriticalSection(&self->lock);
    // Wait until the window has gone, so that it is answered once.
    for (int i = 0; i < 200 && IsWindow(window); i++) Sleep(10);
    return TRUE;
}

static DWORD WINAPI answerLoop(LPVOID context) {
    auto* self = static_cast<DialogAnswerer*>(context);
    while (!self->stop) {
        EnumWindows(answerWindow, reinterpret_cast<LPARAM>(self));
        Sleep(20);
    }
    return 0;
}

DialogAnswerer::DialogAnswerer(int button) : newerFileButton(button), stop(0), questions(0) {
    // The lock has to be ready before the thread starts, because the first sweep may enter it at
    // once.
    InitializeCriticalSection(&lock);
    thread = CreateThread(nullptr, 0, answerLoop, this, 0, nullptr);
}

DialogAnswerer::~DialogAnswerer() {
    stop = 1;
    // The thread uses this object and its lock, so both must last until it has ended. Whatever it
    // collected has to be read before this point.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    DeleteCriticalSection(&lock);
}

std::vector<std::string> DialogAnswerer::boxTexts() {
    // The texts are copied under the lock, as the thread may be adding one at that moment.
    EnterCriticalSection(&lock);
    std::vector<std::string> copy = boxes;
    LeaveCriticalSection(&lock);
    return copy;
}

int DialogAnswerer::newerFileQuestions() {
    EnterCriticalSection(&lock);
    int n = questions;
    LeaveCriticalSection(&lock);
    return n;
}
