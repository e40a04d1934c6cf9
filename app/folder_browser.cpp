#include "app/folder_browser.h"
#include "app/display_path.h"
#include "common/fixed_text.h"
#include "app/pages.h"
#include "app/path_text.h"
#include "app/setup_state.h"
#include "app/setup_texts.h"
#include "resources/setup_ids.h"
#include "common/system_dlls.h"
#include "common/ascii_case.h"
#include <commctrl.h>
#include <string.h>

// A name may have TEXT_CAPACITY characters, the limit set on the edit field, plus its terminator.
enum { IMAGE_FOLDER = 0, IMAGE_DRIVE = 1, NAME_CAPACITY = TEXT_CAPACITY + 1 };

struct BrowserState {
    char selectedPath[TEXT_CAPACITY];
    char listFolder[TEXT_CAPACITY];
    char displayText[TEXT_CAPACITY];
    char browseRoot[TEXT_CAPACITY];
    char displayPrefix[TEXT_CAPACITY];
    char separator[TEXT_CAPACITY];
    char browseTitle[TEXT_CAPACITY];
    char productFolder[TEXT_CAPACITY];  // appended to the folder picked, or empty
    int drivesOffered;  // only in file-system mode, below an empty root
};

static BrowserState browser;

// The folders "* New Folder" made in this run, oldest first: each goes again, if
// still empty, once neither the installation folder nor the group lies in it.
enum { MADE_FOLDERS_CAPACITY = 16 };
static char madeFolders[MADE_FOLDERS_CAPACITY][TEXT_CAPACITY];
static int madeFolderCount;
static HIMAGELIST images;
static WNDPROC listViewProc;  // the list's own procedure, below its Enter handling

static const char newFolderCaption[] = "Create New Folder";

void loadBrowserImages() {
    if (const CommonControlsCalls* calls = commonControls())
        images = calls->loadImageA(setup.instance, MAKEINTRESOURCEA(IDB_BROWSER_IMAGES), 16, 0, CLR_NONE,
                                   IMAGE_BITMAP, 0);
}

static HWND listOf(HWND dialog) { return GetDlgItem(dialog, IDC_BROWSER_LIST); }

// The folder OK answers: the one picked, with the product's folder below it.
static int chosenFolder(char* out, size_t capacity) {
    if (copyText(out, capacity, browser.selectedPath)) return 1;
    return appendProductFolder(out, capacity, browser.productFolder);
}

// An installation folder must be a folder: not nothing, not a drive's root, and
// not longer than a path may be once the product's folder is appended.
static bool choiceUsable() {
    if (!browser.selectedPath[0]) return false;
    if (browser.browseRoot[0]) return true;
    char chosen[TEXT_CAPACITY];
    return chosenFolder(chosen, sizeof chosen) == 0 && !isDriveRoot(chosen);
}

static void showSelection(HWND dialog) {
    displayPath(browser.displayPrefix, browser.displayText, sizeof browser.displayText,
                browser.browseRoot, browser.separator, browser.selectedPath);
    SetDlgItemTextA(dialog, IDC_BROWSER_PATH, browser.displayText);
    HWND ok = GetDlgItem(dialog, IDOK);
    bool usable = choiceUsable();
    // The keyboard's focus does not stay on a button that goes out of use.
    if (!usable && GetFocus() == ok) SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(listOf(dialog)), TRUE);
    EnableWindow(ok, usable);
}

// Asks for a place at the end and returns the index the list really gave, or -1 on failure. The
// list copies the text, so callers may pass a local buffer.
static int addItem(HWND list, const char* text, int image) {
    LVITEMA item;
    ZeroMemory(&item, sizeof item);
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>(text);
    item.iImage = image;
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

static void itemText(HWND list, int index, char* text, int capacity) {
    LVITEMA item;
    ZeroMemory(&item, sizeof item);
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = capacity;
    // If the request fails, the caller gets an empty string and not stale bytes.
    text[0] = '\0';
    SendMessageA(list, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
}

static bool isFolder(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static void fillList(HWND dialog) {
    HWND list = listOf(dialog);
    ListView_DeleteAllItems(list);
    if (!browser.listFolder[0]) {
        char root[] = "A:\\";
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            root[0] = letter;
            if (GetDriveTypeA(root) != DRIVE_FIXED) continue;
            // GetDriveTypeA is asked with "C:\", but the item reads "C:", because the backslash is
            // added when a folder name is appended to it.
            char drive[3] = {letter, ':', '\0'};
            addItem(list, drive, IMAGE_DRIVE);
        }
        return;
    }
    // Two extra bytes hold the backslash and the star after a path of full length. The backslash
    // matters for a drive: "C:*" would search the drive's current folder, "C:\*" its root.
    char pattern[TEXT_CAPACITY + 2];
    copyText(pattern, sizeof pattern, browser.listFolder);
    addBackslash(pattern, sizeof pattern);
    appendText(pattern, sizeof pattern, "*");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
        if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..")) continue;
        addItem(list, found.cFileName, IMAGE_FOLDER);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The item the arrow keys start from, marked without being selected.
static void focusItem(HWND list, int index) {
    if (index < 0) return;
    ListView_SetItemState(list, index, LVIS_FOCUSED, LVIS_FOCUSED);
    ListView_EnsureVisible(list, index, FALSE);
}

// Lists listFolder with the keyboard's place on its first item.
static void showList(HWND dialog) {
    fillList(dialog);
    focusItem(listOf(dialog), ListView_GetItemCount(listOf(dialog)) > 0 ? 0 : -1);
}

static int selectedItem(HWND dialog) {
    return ListView_GetNextItem(listOf(dialog), -1, LVNI_SELECTED);
}

static void selectItem(HWND dialog, int index) {
    HWND list = listOf(dialog);
    ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, index, FALSE);
}

// The item whose text is name, ignoring case (a name ending in "\\" matches the text
// with one appended), or -1.
static int findItem(HWND list, const char* name) {
    size_t length = strlen(name);
    bool slash = length > 0 && name[length - 1] == '\\';
    int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i) {
        char text[NAME_CAPACITY + 1];
        itemText(list, i, text, NAME_CAPACITY);
        if (slash) appendText(text, sizeof text, "\\");
        if (lstrcmpiA(text, name) == 0) return i;
    }
    return -1;
}

// The part of selectedPath after listFolder: the name of the item to preselect.
static const char* nameBelowList() {
    size_t n = strlen(browser.listFolder);
    if (n > 0 && browser.selectedPath[n - 1] != '\\') ++n;
    return n > strlen(browser.selectedPath) ? nullptr : browser.selectedPath + n;
}

// Selects the item named by the part of selectedPath after listFolder. When that is
// the product's folder, not made yet, the folder it would go into is the current one:
// its parent is listed with it selected, so that OK keeps the installation folder.
static void preselect(HWND dialog) {
    HWND list = listOf(dialog);
    const char* name = nameBelowList();
    if (!name) return;
    int index = findItem(list, name);
    char product[TEXT_CAPACITY];
    if (index < 0 && browser.productFolder[0] && browser.listFolder[0] &&
        copyText(product, name) == 0) {
        removeBackslash(product);
        char current[TEXT_CAPACITY];
        if (compareIgnoringCase(product, browser.productFolder) == 0 &&
            lastComponent(current, sizeof current, browser.listFolder) == 0) {
            removeLastComponent(browser.listFolder);
            showList(dialog);
            index = findItem(list, current);
        }
    }
    if (index >= 0) selectItem(dialog, index);
}

static void initialise(HWND dialog) {
    centreOnWorkArea(dialog);
    if (!browser.drivesOffered) ShowWindow(GetDlgItem(dialog, IDC_BROWSER_DRIVES), SW_HIDE);
    SetWindowTextA(dialog, browser.browseTitle);
    showSelection(dialog);
    HWND list = listOf(dialog);
    ListView_SetImageList(list, images, LVSIL_SMALL);
    RECT client;
    GetClientRect(list, &client);
    LVCOLUMNA column;
    ZeroMemory(&column, sizeof column);
    column.mask = LVCF_WIDTH;
    column.cx = client.right - 20;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    copyText(browser.listFolder, browser.selectedPath);
    while (browser.listFolder[0]) {
        removeLastComponent(browser.listFolder);
        if (browser.listFolder[0] && isFolder(browser.listFolder)) break;
    }
    showList(dialog);
    preselect(dialog);
    // The list, not the read-only path above it, is where a keyboard user starts,
    // and the focus shows there however the browser was opened.
    SetFocus(list);
    SendMessageA(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

// selectedPath becomes listFolder plus the selected item, if one is selected.
static void takeSelection(HWND dialog) {
    // With nothing selected, the listed folder itself is the choice.
    copyText(browser.selectedPath, browser.listFolder);
    int index = selectedItem(dialog);
    if (index >= 0) {
        char text[NAME_CAPACITY];
        itemText(listOf(dialog), index, text, sizeof text);
        char path[TEXT_CAPACITY];
        copyText(path, browser.selectedPath);
        // The path is built in a local copy; if it does not fit, the choice stays at listFolder
        // and is not a cut path. A drive name, with listFolder empty, gets no backslash before it.
        if ((!path[0] || addBackslash(path) == 0) && appendText(path, text) == 0)
            copyText(browser.selectedPath, path);
    }
    showSelection(dialog);
}

static void descend(HWND dialog) {
    int index = selectedItem(dialog);
    if (index < 0) return;
    char text[NAME_CAPACITY];
    itemText(listOf(dialog), index, text, sizeof text);
    char path[TEXT_CAPACITY];
    copyText(path, browser.listFolder);
    if ((path[0] && addBackslash(path)) || appendText(path, text)) return;  // too long to enter
    copyText(browser.listFolder, path);
    copyText(browser.selectedPath, path);
    showSelection(dialog);
    showList(dialog);
}

// Up a level, with the keyboard's place on the folder just left.
static void goUp(HWND dialog) {
    if (strlen(browser.listFolder) <= strlen(browser.browseRoot) + 1) return;
    char left[TEXT_CAPACITY];
    if (lastComponent(left, sizeof left, browser.listFolder)) left[0] = '\0';
    removeLastComponent(browser.listFolder);
    copyText(browser.selectedPath, browser.listFolder);
    showSelection(dialog);
    showList(dialog);
    HWND list = listOf(dialog);
    focusItem(list, findItem(list, left));
}

static void showDrives(HWND dialog) {
    if (!browser.drivesOffered) return;
    browser.listFolder[0] = '\0';
    showList(dialog);
    browser.selectedPath[0] = '\0';
    showSelection(dialog);
}

static void newFolder(HWND dialog) {
    if (!browser.listFolder[0]) {
        MessageBoxA(dialog, "You must select a drive first!", newFolderCaption,
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    char parent[TEXT_CAPACITY];
    copyText(parent, browser.listFolder);
    if (addBackslash(parent)) return;
    char name[NAME_CAPACITY];
    if (!askNewFolderName(name, sizeof name, dialog)) return;
    char path[TEXT_CAPACITY];
    // A name that would not fit the path is refused like a folder that cannot be made.
    if (joinText(path, sizeof path, parent, name) || !CreateDirectoryA(path, nullptr)) {
        MessageBoxA(dialog, "There was an error creating the folder!", newFolderCaption,
                    MB_OK | MB_ICONSTOP);
        return;
    }
    if (madeFolderCount < MADE_FOLDERS_CAPACITY) copyText(madeFolders[madeFolderCount++], path);
    int index = addItem(listOf(dialog), name, IMAGE_FOLDER);
    if (index >= 0) selectItem(dialog, index);
    copyText(browser.selectedPath, path);
    showSelection(dialog);
}

void removeUnusedNewFolders(const char* installFolder, const char* groupFolder) {
    int kept = 0;
    for (int i = 0; i < madeFolderCount; ++i) {
        const char* made = madeFolders[i];
        if (pathWithin(installFolder, made) || pathWithin(groupFolder, made)) copyText(madeFolders[kept++], made);
    }
    // Newest first, so that a folder made inside another goes before it. One that
    // is no longer empty stays: something else has been put there.
    for (int i = madeFolderCount - 1; i >= 0; --i) {
        const char* made = madeFolders[i];
        if (!pathWithin(installFolder, made) && !pathWithin(groupFolder, made)) RemoveDirectoryA(made);
    }
    madeFolderCount = kept;
}

static HWND browserDialog;  // while the browser is open

// Backspace and Alt+Up go up a level wherever the focus is in the browser (not in
// the new-folder dialog over it, whose name field takes Backspace): the keys are
// taken from the browser's own message loop before the control sees them.
static LRESULT CALLBACK browserKeys(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && browserDialog && GetAncestor(msg->hwnd, GA_ROOT) == browserDialog &&
        ((msg->message == WM_KEYDOWN && msg->wParam == VK_BACK) ||
         (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_UP))) {
        goUp(browserDialog);
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Enter on a selected item opens it, as a double click does; without a selection it
// is the dialog's, and presses OK.
static LRESULT CALLBACK listKeys(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    // With this message, lParam points to the key message being asked about, or is null for a
    // general question.
    const MSG* msg = message == WM_GETDLGCODE ? reinterpret_cast<const MSG*>(lParam) : nullptr;
    bool enter = (message == WM_KEYDOWN && wParam == VK_RETURN) ||
                 (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN);
    // Asked of the list's own procedure: a message sent to the list would come back here.
    if (enter && CallWindowProcA(listViewProc, list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                 LVNI_SELECTED) >= 0) {
        // Claims the key for the list; otherwise the dialog manager would turn Enter into the
        // default button. The key then arrives as WM_KEYDOWN and opens the item below.
        if (msg) return CallWindowProcA(listViewProc, list, message, wParam, lParam) | DLGC_WANTMESSAGE;
        descend(GetParent(list));
        return 0;
    }
    return CallWindowProcA(listViewProc, list, message, wParam, lParam);
}

static INT_PTR CALLBACK browserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        browserDialog = dialog;
        listViewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            listOf(dialog), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listKeys)));
        initialise(dialog);
        return FALSE;  // the focus is on the list
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_BROWSER_LIST) return FALSE;
        if (header->code == NM_CLICK) takeSelection(dialog);
        // Only a change of the selection counts: the keyboard's place moves alone.
        const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (header->code == LVN_ITEMCHANGED && (change->uChanged & LVIF_STATE) &&
            ((change->uNewState ^ change->uOldState) & LVIS_SELECTED))
            takeSelection(dialog);
        if (header->code == NM_DBLCLK) descend(dialog);
        return FALSE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        // A second click dispatched by the new-folder dialog's loop, or by a box's.
        if (!IsWindowEnabled(dialog)) return TRUE;
        switch (LOWORD(wParam)) {
        case IDC_BROWSER_UP: goUp(dialog); return TRUE;
        case IDC_BROWSER_NEW: newFolder(dialog); return TRUE;
        case IDC_BROWSER_DRIVES: showDrives(dialog); return TRUE;
        case IDOK:
            // Checked here too: the button is disabled, but a posted click still arrives.
            if (choiceUsable()) EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

int browseForFolder(const char* root, const char* prefix, const char* separator, char* path,
                    HWND owner, const char* title, int drivesAllowed, const char* productFolder) {
    browser.drivesOffered = drivesAllowed && !root[0];
    copyTextCut(browser.productFolder, root[0] ? "" : productFolder);
    copyTextCut(browser.browseRoot, root);
    copyTextCut(browser.displayPrefix, prefix);
    copyTextCut(browser.separator, separator);
    copyTextCut(browser.browseTitle, title);
    copyTextCut(browser.selectedPath, path);
    HHOOK keys = SetWindowsHookExA(WH_MSGFILTER, browserKeys, nullptr, GetCurrentThreadId());
    INT_PTR result = DialogBoxParamA(setup.instance, MAKEINTRESOURCEA(IDD_BROWSER), owner,
                                     browserProc, 0);
    if (keys) UnhookWindowsHookEx(keys);
    browserDialog = nullptr;
    char chosen[TEXT_CAPACITY];
    if (result != 1 || chosenFolder(chosen, sizeof chosen)) return 0;
    copyText(path, TEXT_CAPACITY, chosen);
    return 1;
}

// Lives on the stack of askNewFolderName; the dialog may keep a pointer to it because the modal
// call returns only after the dialog has closed.
struct NameRequest {
    char* name;
    int capacity;
};

static INT_PTR CALLBACK newFolderProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        centreOnWorkArea(dialog);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SendDlgItemMessageA(dialog, IDC_NEW_FOLDER_NAME, EM_LIMITTEXT, TEXT_CAPACITY, 0);
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        NameRequest* request = reinterpret_cast<NameRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
        GetDlgItemTextA(dialog, IDC_NEW_FOLDER_NAME, request->name, request->capacity);
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

// Cancel leaves name empty. OK with an empty field still returns 1, so the result alone does not
// promise a name.
int askNewFolderName(char* name, int capacity, HWND owner) {
    NameRequest request = {name, capacity};
    name[0] = '\0';
    return DialogBoxParamA(setup.instance, MAKEINTRESOURCEA(IDD_NEW_FOLDER), owner, newFolderProc,
                           reinterpret_cast<LPARAM>(&request)) == 1;
}
