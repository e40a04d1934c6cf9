// Drives a setup program under test the way a user would: it starts the program,
// waits for each page, prints what the page shows, presses its buttons and answers
// the message boxes and modal dialogs, then waits for the program to end.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/slide_geometry.h"
#include "resources/setup_ids.h"
#include "tests/driver/screen_frames.h"

// main prints this on stderr when the options cannot be read or no program is named, and then ends
// with code 2. The step names listed here have to agree with the comparisons in runStep, which is
// where a step is really chosen.
static const char usage[] =
    "usage: setup_driver [--timeout SECONDS] [--shots FOLDER] [--args TEXT] SETUP.EXE STEP...\n"
    "Starts SETUP.EXE (with the command-line arguments TEXT, e.g. \"/S /D=E:\\Jov\")\n"
    "and runs the steps in order; prints one line per thing it sees.\n"
    "Steps:\n"
    "  page=NAME      wait until the dialog NAME is shown and still, print its controls:\n"
    "                 welcome licence locations progress finish browser newfolder newer\n"
    "  box=ANSWER     wait for a message box, print caption and text, answer ok|yes|no|retry|cancel\n"
    "  seebox         wait for a message box and print it, answering nothing: the next steps\n"
    "                 act while it is shown\n"
    "  quit=CLASS     close the window of class CLASS of another program, as its user would,\n"
    "                 and wait until that program has ended: 'quit CLASS'\n"
    "  press=ID       click button ID of the dialog of the last page= step (refused and\n"
    "                 reported when the button is disabled or hidden)\n"
    "  twice=ID       post two clicks on button ID back to back, as automation tools do\n"
    "  close          send the close command to that dialog\n"
    "  closebg        send the close command to the setup's background window\n"
    "  count          print how many dialogs of the setup are shown: 'dialogs N'\n"
    "  alone          wait until the setup shows one dialog only\n"
    "  focus=ID       wait a moment for the keyboard focus to reach control ID, then print\n"
    "                 the id of the control that has it: 'focus ID'\n"
    "  key=CODE       post a key press (a virtual-key code, e.g. 13 for Enter) to the\n"
    "                 control that has the keyboard focus in the setup program;\n"
    "                 key=alt+CODE holds Alt (a system key)\n"
    "  type=ID:TEXT   set the text of control ID of that dialog\n"
    "  slide=ID:NAME  click button ID and grab the screen until the dialog NAME is at\n"
    "                 rest; every frame must show the background with one whole page\n"
    "                 (the one leaving or NAME) at one place: prints 'slide frames N\n"
    "                 old A new B' (A, B: places each page was seen at), then\n"
    "                 'slide ok' or one 'slide: ...' line per fault\n"
    "  layout         check the last page against the layout rules: on the work area,\n"
    "                 controls inside it and apart, every text fitting its control;\n"
    "                 prints 'layout size W x H', then 'layout ok' or one\n"
    "                 'layout: ...' line per fault\n"
    "  list           print the items of the browser list, marking the selected one\n"
    "                 and the focused one; 'focus hidden' when focus cues are off\n"
    "  select=NAME    select the browser list item NAME (ignoring case)\n"
    "  open=NAME      double-click the browser list item NAME\n"
    "  done=ID        wait until button ID of that dialog is enabled and visible\n"
    "  sleep=MS       wait MS milliseconds\n"
    "  file=PATH      wait until the file or folder PATH exists (the setup's progress)\n"
    "  shot=NAME      save a screenshot NAME.png into the --shots folder\n"
    "  exit           wait for the setup program to end and print its exit code\n"
    "A missing dialog or box fails the run after --timeout seconds (default 60).\n"
    "With --shots, every page= and box= step also saves a screenshot, numbered in order.\n"
    "Output: 'page NAME \"title\"', then '  [ID] text' per control as it is drawn (a\n"
    "label's access-key prefix removed; CR LF shown as \\r\\n,\n"
    "with (disabled), (hidden), (checked) or (pos N) after it), 'box \"caption\" text',\n"
    "'exit CODE'; 'FAIL ...' and exit code 1 when a step cannot be done.\n";

// main fills this when it starts the setup; until then its handles are null. The process id picks
// out the setup's windows, the process handle serves the waits and the memory access, and the
// thread id is where the keyboard focus is looked up.
static PROCESS_INFORMATION child;
// Each wait takes its own start time, so this limits one wait, not the whole run.
static DWORD timeoutMs = 60000;
static std::string shotFolder;
static std::string setupArguments;
static int shotNumber;
// Null until a page= or slide= step has found a dialog; no other step changes it. A message box
// never becomes the current dialog, so after box= the next press= still goes to the page.
static HWND current;  // the dialog of the last page= step

// STILL_MS is longer than one poll, so a dialog has to be seen at the same place over several
// polls: found at 0 ms, it is too early at 50 ms and accepted at about 100 ms.
enum { POLL_MS = 50, STILL_MS = 80, FOCUS_WAIT_MS = 3000 };

// Does not return: callers go on without a check of their own after calling it, for instance using
// a control they have just tested for null. The line is flushed first so that a reader of the
// output has it, and the setup is ended so that it does not outlive the failed run.
static void fail(const char* what, const char* detail) {
    printf("FAIL %s %s\n", what, detail);
    fflush(stdout);
    TerminateProcess(child.hProcess, 1);
    exit(1);
}

// ---- finding the dialogs of the child ----

static bool hasControl(HWND dialog, int id) { return GetDlgItem(dialog, id) != nullptr; }

// Returns at most 16383 characters. The text is set empty beforehand, so a window that does not
// answer gives "".
static std::string windowText(HWND window) {
    char text[16384];
    text[0] = '\0';
    // WM_GETTEXT is sent as a message because GetWindowText does not fetch the text of a control
    // in another process. The time limit keeps a hung window from blocking the driver for good.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

// The kind of a dialog by the control ids and title it has; "" when unknown.
static std::string dialogKind(HWND dialog) {
    std::string title = windowText(dialog);
    // The title is tested before the control ids, so a dialog with this title is "newer" whatever
    // controls it holds.
    if (title == "Found Newer File!") return "newer";
    if (hasControl(dialog, 2016)) return "browser";
    if (hasControl(dialog, 2013)) return "progress";
    if (hasControl(dialog, 2018)) return "finish";
    if (hasControl(dialog, 2010) && hasControl(dialog, 2007)) return "locations";
    // Control 2003 alone does not tell a licence page from the new-folder dialog tested below; the
    // ids asked for beside it do.
    if (hasControl(dialog, 2003) && hasControl(dialog, 2012) && hasControl(dialog, 2001))
        return "licence";
    if (hasControl(dialog, 2006) && hasControl(dialog, 2001)) return "welcome";
    if (hasControl(dialog, 2003) && hasControl(dialog, IDOK) && hasControl(dialog, IDCANCEL))
        return "newfolder";
    // This test has to stay last. 0xFFFF is the id of a message box's text, but it is also -1 in
    // sixteen bits, which unnamed labels carry, so a page with such a label could pass for a box
    // if this came earlier.
    if (hasControl(dialog, 0xFFFF)) return "box";
    return "";
}

// A top-level window the setup shows, and whether it is a dialog (the window class
// of every dialog box).
static bool shownBySetup(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // Only windows of the setup's own process count; those of a program it starts have another
    // process id.
    return pid == child.dwProcessId && IsWindowVisible(window);
}

// Message boxes have this class too, which is why one search finds pages and boxes alike. A longer
// class name is cut to 31 characters and then simply does not match.
static bool isDialog(HWND window) {
    char className[32];
    GetClassNameA(window, className, sizeof className);
    return strcmp(className, "#32770") == 0;
}

// Carries the wanted kind into the enumeration and the window found back out, through the one
// LPARAM that EnumWindows passes on.
struct Search {
    const char* kind;
    HWND found;
};

static BOOL CALLBACK checkWindow(HWND window, LPARAM context) {
    Search* search = reinterpret_cast<Search*>(context);
    // These two tests come before dialogKind because that one sends the window a message: windows
    // of other programs are passed over without being asked for their title.
    if (!shownBySetup(window) || !isDialog(window)) return TRUE;
    if (dialogKind(window) != search->kind) return TRUE;
    search->found = window;
    // Ends the enumeration at the first match. EnumWindows goes from the top of the window order
    // down, so of two dialogs of a kind the upper one is found.
    return FALSE;
}

// Looks once and returns null when no such dialog is shown; waiting is left to the callers, which
// ask again at each poll.
static HWND findDialog(const char* kind) {
    Search search = {kind, nullptr};
    EnumWindows(checkWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Shown {
    int dialogs;
    HWND background;  // the one visible top-level window that is no dialog
};

// Returns TRUE throughout, since the count needs every window, unlike checkWindow. If several
// windows are no dialogs, the one enumerated last is kept.
static BOOL CALLBACK countWindow(HWND window, LPARAM context) {
    Shown* shown = reinterpret_cast<Shown*>(context);
    if (!shownBySetup(window)) return TRUE;
    if (isDialog(window))
        ++shown->dialogs;
    else
        shown->background = window;
    return TRUE;
}

// A snapshot: while one page slides out and the next slides in, both are counted.
static Shown shownWindows() {
    Shown shown = {0, nullptr};
    EnumWindows(countWindow, reinterpret_cast<LPARAM>(&shown));
    return shown;
}

// A timeout of 0 only asks for the state and does not wait.
static bool childEnded() { return WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0; }

// A wizard page takes buttons only once it has slid into the centre of the work area;
// a slide stalled by a busy machine must not pass for a page at rest.
static bool atRest(const char* kind, const RECT& r) {
    static const char* const pages[] = {"welcome", "licence", "locations", "progress", "finish"};
    bool isPage = false;
    for (const char* page : pages) isPage = isPage || !strcmp(kind, page);
    // Boxes and the smaller dialogs may rest anywhere, so for them standing still is enough.
    if (!isPage) return true;
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    PagePlace centre = centredPlace(work.left, work.top, work.right, work.bottom,
                                    r.right - r.left, r.bottom - r.top);
    // Both coordinates must match exactly; a page one pixel off the centre is still moving as far
    // as the driver is concerned.
    return r.left == centre.x && r.top == centre.y;
}

// Waits until a dialog of the kind is shown and has stopped moving.
static HWND waitForDialog(const char* kind) {
    DWORD start = GetTickCount();
    RECT last = {0, 0, 0, 0};
    DWORD stillSince = 0;
    HWND seen = nullptr;
    // The unsigned difference stays right when the tick count wraps round: with a start of
    // 0xFFFFFFF0 and a present count of 0x10 it gives 32. Comparing against a computed end time
    // would not.
    while (GetTickCount() - start < timeoutMs) {
        HWND dialog = findDialog(kind);
        if (dialog) {
            RECT r;
            GetWindowRect(dialog, &r);
            // A move or another window handle starts the still time afresh. seen begins as null,
            // so the first sighting always comes through here and records a rectangle to compare
            // with.
            if (dialog != seen || !EqualRect(&r, &last)) {
                seen = dialog;
                last = r;
                stillSince = GetTickCount();
            } else if (GetTickCount() - stillSince >= STILL_MS && atRest(kind, r)) {
                return dialog;
            }
        } else if (childEnded()) {
            // Asked only when no dialog was found: once the setup has ended none can appear, so
            // the step fails at once instead of using up the timeout.
            fail("ended-before", kind);
        }
        Sleep(POLL_MS);
    }
    fail("timeout", kind);
    // Not reached, as fail ends the process; it only gives the function a value on every path.
    return nullptr;
}

// ---- printing ----

static std::string escaped(const std::string& text) {
    // Keeps a text of several lines on the one output line that belongs to its control or box.
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// A button's or label's text as drawn: "&" marks the next character as the access key
// and is not drawn, "&&" draws one "&". Labels with SS_NOPREFIX draw their text as it is.
static std::string drawnText(const char* className, LONG style, const std::string& text) {
    bool prefixed = !_stricmp(className, "Button") ||
                    (!_stricmp(className, "Static") && !(style & SS_NOPREFIX));
    if (!prefixed) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the "&" and lets the next character through unexamined, which covers both cases:
        // "&Next" gives "Next" and "A && B" gives "A & B". An "&" at the very end has nothing to
        // mark and is kept.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

static BOOL CALLBACK printControl(HWND control, LPARAM dialog) {
    // EnumChildWindows also visits the children of controls, such as the header inside a list.
    // Only the dialog's direct children are printed.
    if (GetParent(control) != reinterpret_cast<HWND>(dialog)) return TRUE;
    int id = static_cast<short>(GetDlgCtrlID(control));  // -1 for unnamed statics
    char className[64];
    GetClassNameA(control, className, sizeof className);
    std::string line = "  [" + std::to_string(id) + "] ";
    // Position and item count come back as plain message results, so they can be asked for across
    // processes without memory in the setup.
    if (!_stricmp(className, PROGRESS_CLASSA)) {
        LRESULT pos = SendMessageA(control, PBM_GETPOS, 0, 0);
        line += "(pos " + std::to_string(static_cast<long>(pos)) + ")";
    } else if (!_stricmp(className, WC_LISTVIEWA)) {
        line += "(items " + std::to_string(static_cast<long>(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0))) + ")";
    } else {
        std::string text = windowText(control);
        // Only controls with neither text nor an id are left out; an empty edit field that has an
        // id still gets its line.
        if (text.empty() && id == -1) return TRUE;  // frames and icons
        LONG style = GetWindowLongA(control, GWL_STYLE);
        line += escaped(drawnText(className, style, text));
        // The low four bits of a button's style hold its type as a number, not as separate flags,
        // so they are compared as a whole. Only automatic check boxes get the mark; a chosen radio
        // button does not.
        if (!_stricmp(className, "Button") && (style & 0xF) == BS_AUTOCHECKBOX &&
            SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
            line += " (checked)";
    }
    if (!IsWindowEnabled(control)) line += " (disabled)";
    // IsWindowVisible takes the parents into account, so in a hidden dialog every control is
    // reported as hidden.
    if (!IsWindowVisible(control)) line += " (hidden)";
    printf("%s\n", line.c_str());
    return TRUE;
}

static void saveShot(const std::string& name) {
    if (shotFolder.empty()) return;
    std::string path = shotFolder + "/" + name + ".png";
    // import is a Linux program; Wine starts it directly.
    std::string command = "/usr/bin/import -window root " + path;
    // CreateProcessA takes its command line through a non-const pointer, so the text is copied
    // into a buffer with its own closing zero.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // It gets standard handles of its own, so that it cannot disturb the pipe that
    // carries what the driver prints.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // The handle has to be created inheritable, and the process started with inheritance on, or
    // the standard handles named in startup would mean nothing in the new process.
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION shooter;
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &shooter);
    // The started program has its own copy by now, so the driver's can go whether or not the start
    // succeeded.
    CloseHandle(nul);
    if (!started) {
        // A failed screenshot is only reported; it does not fail the run.
        printf("shot-failed %s\n", name.c_str());
        return;
    }
    // The limit of ten seconds keeps a picture program that hangs from holding up the test.
    WaitForSingleObject(shooter.hProcess, 10000);
    CloseHandle(shooter.hProcess);
    CloseHandle(shooter.hThread);
    printf("shot %s\n", path.c_str());
}

static void autoShot(const char* kind) {
    if (shotFolder.empty()) return;
    char name[64];
    // One counter serves pages and boxes, so the names sort in the order of the steps: a box
    // answered after two pages is "03-box". Screenshots asked for with shot= take no number.
    snprintf(name, sizeof name, "%02d-%s", ++shotNumber, kind);
    saveShot(name);
}

static void printDialog(const char* kind, HWND dialog) {
    printf("page %s \"%s\"\n", kind, windowText(dialog).c_str());
    // The dialog itself goes along as the context, for printControl to tell direct children from
    // deeper ones.
    EnumChildWindows(dialog, printControl, reinterpret_cast<LPARAM>(dialog));
    fflush(stdout);
}

// ---- the browser list, read and changed through memory in the child ----

struct Remote {
    // An address in the setup's process. The system does not copy the structures of list view
    // messages between processes, so they must lie in memory the setup itself can read and write.
    // Remote frees this block when it goes out of scope, so a copy of the object would free it
    // twice.
    void* base;
    Remote() { base = VirtualAllocEx(child.hProcess, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE); }
    // MEM_RELEASE requires a size of 0: it gives back the whole block.
    ~Remote() { VirtualFreeEx(child.hProcess, base, 0, MEM_RELEASE); }
    // The result is meant for messages and for write and read; used as a pointer in the driver it
    // would mean other memory or none. Offset and size together must stay within the 4096 bytes.
    char* at(size_t offset) { return static_cast<char*>(base) + offset; }
    void write(size_t offset, const void* data, size_t size) {
        WriteProcessMemory(child.hProcess, at(offset), data, size, nullptr);
    }
    void read(size_t offset, void* data, size_t size) {
        ReadProcessMemory(child.hProcess, at(offset), data, size, nullptr);
    }
};

// The layout rules, measured from the controls' rectangles: the page lies on the
// work area, every control inside the page and apart from the others (frames
// aside), and every text fits its control in the dialogs' font at the screen's
// DPI, wrapped where the control wraps. Prints one line per fault, or 'layout ok'.
static bool frameLike(HWND control) {
    char className[32];
    GetClassNameA(control, className, sizeof className);
    LONG style = GetWindowLongA(control, GWL_STYLE);
    // A group box surrounds other controls, so its rectangle meets theirs by design; printLayout
    // leaves it out of the overlap test.
    if (!_stricmp(className, "Button")) return (style & 0xF) == BS_GROUPBOX;
    // The type is a number, and the values below SS_BLACKRECT are the left, centred and right
    // aligned labels and icons. SS_LEFTNOWORDWRAP is a text label too but has a higher number,
    // hence the exception.
    if (!_stricmp(className, "Static")) return (style & SS_TYPEMASK) >= SS_BLACKRECT && (style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP;
    return false;
}

static RECT rectInPage(HWND page, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // A RECT is passed as its two corner points. The result counts from the page's client corner,
    // so it can be compared directly with GetClientRect, which starts at 0, 0.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The height and width the control's text needs at the control's width; 0 for none.
static SIZE textNeeds(HDC dc, HWND control, const RECT& r) {
    SIZE need = {0, 0};
    std::string text = windowText(control);
    char className[32];
    GetClassNameA(control, className, sizeof className);
    LONG style = GetWindowLongA(control, GWL_STYLE);
    bool button = !_stricmp(className, "Button"), stat = !_stricmp(className, "Static");
    if (text.empty() || (!button && !stat)) return need;
    LONG kind = style & 0xF;
    // These buttons draw a box or circle in front of the text, and that room is taken off the
    // width below. Other buttons lose only an edge on either side.
    bool box = button && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                          kind == BS_AUTORADIOBUTTON);
    bool wraps = stat ? (style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP : (style & BS_MULTILINE) != 0;
    int width = r.right - r.left - (box ? GetSystemMetrics(SM_CXMENUCHECK) + 2 * GetSystemMetrics(SM_CXEDGE) : 0) -
                (button && !box ? 2 * GetSystemMetrics(SM_CXEDGE) : 0);
    // With word breaks DrawText keeps this width and grows the height; on a single line it returns
    // the width the text really has. A text 130 wide in a room of 100 thus gives cx 130 when it
    // cannot wrap, but cx 0 and a height of two lines or more when it can. Wrapped text exceeds
    // the width only if one word alone is too long.
    RECT calc = {0, 0, wraps ? width : 0, 0};
    DrawTextA(dc, text.c_str(), -1, &calc,
              DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE) | (stat && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
    need.cx = calc.right > width ? calc.right : 0;  // wider than there is room for
    need.cy = calc.bottom;
    return need;
}

// The line breaks of a multi-line edit against its width, measured where the edit
// itself draws each character: no line runs past the text's rectangle, and no line
// ends before a word that would have fitted on it (text wrapped at some other, narrower
// width). A break before a blank line, and the break of a heading (a line with no small
// letter), end a paragraph and may come early. Prints a line per fault.
static int checkLineBreaks(HDC dc, HWND edit) {
    std::string text = windowText(edit);
    RECT box = {0, 0, 0, 0};  // a message of the system's own controls: copied across processes
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&box));
    // The answer packs x into the low word and y into the high one. The cast to short keeps a
    // place left of the edit negative: 0xFFFB becomes -5, not 65531.
    auto x = [edit](size_t index) {
        return static_cast<int>(static_cast<short>(LOWORD(SendMessageA(edit, EM_POSFROMCHAR, index, 0))));
    };
    SIZE space = {0, 0};
    // Measured with the font selected in dc, so the caller must have selected the dialogs' font
    // before.
    GetTextExtentPoint32A(dc, " ", 1, &space);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    int lines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    int faults = 0, id = GetDlgCtrlID(edit);
    // The last line is left out, as no break follows it.
    for (int i = 0; i + 1 < lines; ++i) {
        size_t start = static_cast<size_t>(SendMessageA(edit, EM_LINEINDEX, i, 0));
        size_t next = static_cast<size_t>(SendMessageA(edit, EM_LINEINDEX, i + 1, 0));
        // The positions the edit reports are used as indexes into text, which windowText may have
        // cut short. A line beyond its end, or a position that does not advance, ends the check; a
        // failure value of -1 becomes a huge index and is caught here too.
        if (next > text.size() || next <= start) break;
        // EM_LINELENGTH expects the index of a character in the line, not the line's number.
        size_t end = start + static_cast<size_t>(SendMessageA(edit, EM_LINELENGTH, start, 0));
        while (end > start && text[end - 1] == ' ') --end;  // the spaces the wrap left at its end
        std::string line = text.substr(start, end - start);
        if (line.empty()) continue;
        int lineEnd = x(end);  // where the character after the line's last one is drawn
        if (lineEnd > box.right) {
            printf("layout: [%d] line %d runs past the text (%d > %ld): %s\n", id, i + 1, lineEnd, box.right, line.c_str());
            ++faults;
        }
        // True when the break is in the text itself rather than made by the edit's wrapping. Such
        // a break is still tested unless it ends a paragraph, because text broken in advance at a
        // narrower width is one of the faults looked for.
        bool hard = text.compare(end, 2, "\r\n") == 0;
        bool heading = line.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
        if (hard && (heading || text.compare(next, 2, "\r\n") == 0)) continue;
        size_t wordEnd = text.find_first_of(" \r\n", next);
        // The last word of the text, with no space or line break after it, is not measured.
        if (wordEnd == std::string::npos) continue;
        // Example for the test below: a line ending at 200, spaces 4 wide, a word of 30 and an
        // average character of 6 give 200 + 4 + 30 + 4 + 18 = 256, so the early break is a fault
        // only if the text's right edge is at 256 or beyond.
        int word = x(wordEnd) - x(next);
        // The edit counts the space after the word against the width too, and under
        // Wine it leaves up to two characters' room unused at 192 DPI: a word counts
        // as fitting only with three to spare.
        if (lineEnd + space.cx + word + space.cx + 3 * metrics.tmAveCharWidth <= box.right) {
            printf("layout: [%d] line %d ends before a word that fits (%ld + %d of %ld): %s | %s\n", id, i + 1,
                   static_cast<long>(lineEnd - box.left), word, box.right - box.left, line.c_str(),
                   text.substr(next, wordEnd - next).c_str());
            ++faults;
        }
    }
    return faults;
}

// Faults are printed and counted but do not end the run, so one step can report several of them
// and the steps after it still take place.
static void printLayout() {
    HWND page = current;
    int faults = 0;
    RECT work, whole;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(page, &whole);
    if (whole.left < work.left || whole.top < work.top || whole.right > work.right || whole.bottom > work.bottom) {
        printf("layout: the page (%ld x %ld) leaves the work area\n", whole.right - whole.left, whole.bottom - whole.top);
        ++faults;
    }
    printf("layout size %ld x %ld\n", whole.right - whole.left, whole.bottom - whole.top);
    RECT client;
    GetClientRect(page, &client);
    HDC dc = GetDC(page);
    // A negative height asks for the size of the characters without the extra line space, which is
    // how point sizes are meant. A font of 9 points at 192 DPI, for example, gives 9 * 192 / 72 =
    // 24 pixels.
    HFONT font = CreateFontA(-MulDiv(DIALOG_FONT_POINTS, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                             0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, DIALOG_FONT_FACE);
    // The former font is kept to be put back before DeleteObject, since a font must not be deleted
    // while it is selected in a device context.
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<HWND> shown;
    // Hidden controls are left out, so one that shares its place with a visible control does not
    // count as an overlap.
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) shown.push_back(c);
    for (size_t i = 0; i < shown.size(); ++i) {
        HWND c = shown[i];
        int id = GetDlgCtrlID(c);
        RECT r = rectInPage(page, c);
        // A control may touch the page's edge: a right side equal to the client width is still
        // inside.
        if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) {
            printf("layout: [%d] lies outside the page\n", id);
            ++faults;
        }
        char className[32];
        GetClassNameA(c, className, sizeof className);
        if (!_stricmp(className, "Edit") && (GetWindowLongA(c, GWL_STYLE) & ES_MULTILINE))
            faults += checkLineBreaks(dc, c);
        SIZE need = textNeeds(dc, c, r);
        if (need.cx > 0 || need.cy > r.bottom - r.top) {
            printf("layout: [%d] text cut: needs %ld x %ld, has %ld x %ld\n", id, need.cx, need.cy,
                   r.right - r.left, r.bottom - r.top);
            ++faults;
        }
        // Frames have been checked for their place and text by now; only the overlap test is
        // skipped for them.
        if (frameLike(c)) continue;
        // Starting behind i looks at each pair once, so an overlap is reported once. Rectangles
        // that only share an edge, such as 0 to 50 and 50 to 90, do not intersect.
        for (size_t j = i + 1; j < shown.size(); ++j) {
            RECT o = rectInPage(page, shown[j]), both;
            if (!frameLike(shown[j]) && IntersectRect(&both, &r, &o)) {
                printf("layout: [%d] overlaps [%d]\n", id, GetDlgCtrlID(shown[j]));
                ++faults;
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(page, dc);
    if (!faults) printf("layout ok\n");
    fflush(stdout);
}

static HWND browserList() {
    // 2016 is the id by which dialogKind recognises the browser. Since fail does not return,
    // callers get a real list and need no test of their own.
    if (!current || !GetDlgItem(current, 2016)) fail("no-browser", "list");
    return GetDlgItem(current, 2016);
}

static std::vector<std::string> listItems(HWND list) {
    std::vector<std::string> items;
    // One block serves all items: the structure lies at offset 0 and the text at 1024, far enough
    // apart not to overlap. LVITEMA holds pointers, so driver and setup must have the same pointer
    // size for its fields to line up.
    Remote remote;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMA item = {};
        item.iSubItem = 0;
        // This is an address in the setup, where the list writes the text; the driver must fetch
        // it with remote.read.
        item.pszText = remote.at(1024);
        item.cchTextMax = 1024;
        remote.write(0, &item, sizeof item);
        SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(remote.at(0)));
        char text[1024] = "";
        // Reads one byte less than the buffer holds, so the last byte stays zero and the text is
        // ended in any case.
        remote.read(1024, text, sizeof text - 1);
        items.push_back(text);
    }
    return items;
}

static int itemIndex(HWND list, const char* name) {
    std::vector<std::string> items = listItems(list);
    for (size_t i = 0; i < items.size(); ++i)
        if (!_stricmp(items[i].c_str(), name)) return static_cast<int>(i);
    fail("no-item", name);
    return -1;
}

static void printList() {
    HWND list = browserList();
    // Starting at -1 searches from the first item on. The answer is also -1 when there is none,
    // which equals no row number, so no line gets a mark.
    int selected = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
    int focused = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
    std::vector<std::string> items = listItems(list);
    printf("list %u\n", static_cast<unsigned>(items.size()));
    if (SendMessageA(list, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) printf("focus hidden\n");
    for (size_t i = 0; i < items.size(); ++i) {
        int at = static_cast<int>(i);
        printf("  %s%s\n", items[i].c_str(),
               at == selected ? " (selected)" : at == focused ? " (focused)" : "");
    }
    fflush(stdout);
}

static void selectItem(const char* name) {
    HWND list = browserList();
    int index = itemIndex(list, name);
    Remote remote;
    LVITEMA item = {};
    // The mask names the bits that are to change, and state gives their new values; without the
    // mask the list would ignore the state.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    remote.write(0, &item, sizeof item);
    SendMessageA(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(remote.at(0)));
}

static void openItem(const char* name) {
    // The item is selected first, as the first click of a real double-click would do, because only
    // the second click is posted below.
    selectItem(name);
    HWND list = browserList();
    int index = itemIndex(list, name);
    Remote remote;
    RECT r = {};
    // LVM_GETITEMRECT reads from this field which part of the item is wanted and then overwrites
    // the whole structure with the rectangle. That is why r is written to the setup before the
    // message and read back after it.
    r.left = LVIR_LABEL;
    remote.write(0, &r, sizeof r);
    SendMessageA(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote.at(0)));
    remote.read(0, &r, sizeof r);
    // The middle of the label in the list's client coordinates, as mouse messages need: 20 to 100
    // across and 34 to 50 down give the point 60, 42.
    LPARAM point = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Posted, so the driver goes on at once whatever the setup does on opening the item.
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    PostMessageA(list, WM_LBUTTONUP, 0, point);
}

// ---- steps ----

static void press(const char* idText, int clicks) {
    if (!current) fail("no-dialog", idText);
    // atoi stops at the first character that is no digit, so checkSlide can pass its whole
    // "ID:NAME" here.
    int id = atoi(idText);
    HWND button = GetDlgItem(current, id);
    if (!button) fail("no-control", idText);
    if (!IsWindowEnabled(button) || !IsWindowVisible(button)) {
        // A refusal is a result to be compared, not a failure: the run goes on.
        printf("refused %d\n", id);  // a user could not press it either
        fflush(stdout);
        return;
    }
    // Posted rather than sent: a sent click would not return while a message box opened by it is
    // shown, and the next step could never answer that box.
    for (int i = 0; i < clicks; ++i) PostMessageA(button, BM_CLICK, 0, 0);
}

// ---- frames of a slide ----

struct GrabRun {
    // Set by checkSlide and read by the grabbing thread in each round. The frames and the overflow
    // flag belong to that thread until it has ended; only then may checkSlide read them.
    volatile LONG stop;
    std::vector<ScreenFrame> frames;
    bool overflow;
};

// The limit bounds memory: at 1920 x 1080 a frame holds 540 rows of 1920 pixels at 4 bytes, about
// 4 MB, so 160 frames take some 660 MB.
enum { MAX_FRAMES = 160, SETTLE_MS = 300 };

// Grabs the screen as fast as it can, keeping each frame that differs from the last.
static DWORD WINAPI grabFrames(void* context) {
    GrabRun* run = static_cast<GrabRun*>(context);
    ScreenGrabber* grabber = openGrabber();
    ScreenFrame frame;
    while (!run->stop) {
        grabScreen(grabber, &frame);
        // Compared with the last kept frame only, so a picture that comes back later is kept
        // again. Repeats do not count towards the limit.
        if (!run->frames.empty() && frame.pixels == run->frames.back().pixels) continue;
        if (run->frames.size() >= MAX_FRAMES) {
            // Reached only when a further, different frame arrives with the store full. The
            // grabbing ends there, and checkSlide then withholds 'slide ok', because the rest of
            // the slide was not seen.
            run->overflow = true;
            break;
        }
        run->frames.push_back(frame);
    }
    closeGrabber(grabber);
    return 0;
}

static void grabOnce(ScreenFrame* frame) {
    ScreenGrabber* grabber = openGrabber();
    grabScreen(grabber, frame);
    closeGrabber(grabber);
}

static void checkSlide(const char* spec) {
    const char* colon = strchr(spec, ':');
    if (!current || !colon) fail("bad-slide", spec);
    RECT oldRect;
    // Taken before the click, while the old page is still at its resting place.
    GetWindowRect(current, &oldRect);
    Sleep(SETTLE_MS);  // the page at rest, painted whole
    ScreenFrame before;
    grabOnce(&before);
    GrabRun run = {0, {}, false};
    // Started before the click so that the first movement is caught. run lives on this function's
    // stack, so the function must not return before the thread has ended.
    HANDLE grabber = CreateThread(nullptr, 0, grabFrames, &run, 0, nullptr);
    press(spec, 1);
    HWND next = waitForDialog(colon + 1);
    Sleep(SETTLE_MS);  // what the screen shows just after, the page uncovered
    // The order matters: ask the thread to stop, wait for its end, then read run.frames. Reading
    // earlier would race with push_back.
    InterlockedExchange(&run.stop, 1);
    WaitForSingleObject(grabber, INFINITE);
    CloseHandle(grabber);
    // The new page becomes the current dialog, so the steps after a slide need no page= first.
    current = next;
    RECT newRect;
    GetWindowRect(next, &newRect);
    ScreenFrame after;
    grabOnce(&after);
    SlideVerdict verdict = checkSlideFrames(before, oldRect, after, newRect, run.frames);
    printf("slide frames %d old %d new %d\n", verdict.frames, verdict.oldPlaces, verdict.newPlaces);
    // Counts as a failure of its own: even without any fault in the frames seen, 'slide ok' is not
    // printed.
    if (run.overflow) printf("slide: more than %d frames\n", MAX_FRAMES);
    for (const std::string& fault : verdict.faults) printf("slide: %s\n", fault.c_str());
    // JOV_SLIDE_DUMP names a folder for the frames of a slide that failed, to be looked at.
    if (getenv("JOV_SLIDE_DUMP") && !verdict.faults.empty()) {
        // Kept over all slides of the run, so each failed one is written under a number of its
        // own.
        static int failedSlides;
        // The resting screens go first and last, around the grabbed frames. The list holds only
        // pointers, so run.frames must not change until writeFrames is done.
        std::vector<const ScreenFrame*> all(1, &before);
        for (const ScreenFrame& f : run.frames) all.push_back(&f);
        all.push_back(&after);
        writeFrames(getenv("JOV_SLIDE_DUMP"), ++failedSlides, all);
    }
    if (verdict.faults.empty() && !run.overflow) printf("slide ok\n");
    fflush(stdout);
}

static void printCount() {
    printf("dialogs %d\n", shownWindows().dialogs);
    fflush(stdout);
}

// Waits until the setup shows one dialog only, as after a box or browser has closed.
static void waitAlone() {
    DWORD start = GetTickCount();
    int dialogs;
    // No dialog at all is not "alone" either: the wait goes on until there is exactly one.
    while ((dialogs = shownWindows().dialogs) != 1) {
        if (GetTickCount() - start >= timeoutMs) fail("not-alone", std::to_string(dialogs).c_str());
        if (childEnded()) fail("ended-before", "alone");
        Sleep(POLL_MS);
    }
    printf("alone\n");
    fflush(stdout);
}

static void closeBackground() {
    HWND background = shownWindows().background;
    if (!background) fail("no-background", "closebg");
    PostMessageA(background, WM_SYSCOMMAND, SC_CLOSE, 0);
}

static int focusedId() {
    // GetFocus would tell only of the driver's own thread, so the setup's first thread is asked
    // instead. 0 means that no control has the focus, and an unnamed control gives -1.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(child.dwThreadId, &info) || !info.hwndFocus) return 0;
    return static_cast<short>(GetDlgCtrlID(info.hwndFocus));
}

// Keys are posted: the focus moves once the setup has handled them.
static void printFocus(const char* idText) {
    int want = atoi(idText);
    DWORD start = GetTickCount();
    while (focusedId() != want && GetTickCount() - start < FOCUS_WAIT_MS) {
        if (current && !focusedId()) SetForegroundWindow(current);  // as pressKey does
        Sleep(POLL_MS / 5);
    }
    // If the focus has not arrived in time, the run does not fail; the id that has it now is
    // printed, and the output shows the difference.
    printf("focus %d\n", focusedId());
    fflush(stdout);
}

static void printBox(HWND box) {
    printf("box \"%s\" %s\n", windowText(box).c_str(),
           escaped(windowText(GetDlgItem(box, 0xFFFF))).c_str());
    fflush(stdout);
}

static void answerBox(const char* answer) {
    HWND box = waitForDialog("box");
    printBox(box);
    autoShot("box");
    // Anything but yes, no, retry and cancel is taken as ok.
    int id = !strcmp(answer, "yes") ? IDYES : !strcmp(answer, "no") ? IDNO : !strcmp(answer, "retry") ? IDRETRY
             : !strcmp(answer, "cancel") ? IDCANCEL : IDOK;
    HWND button = GetDlgItem(box, id);
    if (!button) fail("no-answer", answer);
    PostMessageA(button, BM_CLICK, 0, 0);
    // Waits until the box is really gone; otherwise a following box= step could find this one
    // again and answer it twice.
    DWORD start = GetTickCount();
    while (IsWindow(box) && GetTickCount() - start < timeoutMs) Sleep(POLL_MS);
    if (IsWindow(box)) fail("box-stays", answer);
}

// Another program (one that holds a file of the product) closed by its user.
static void quitProgram(const char* windowClass) {
    HWND window = FindWindowA(windowClass, nullptr);
    if (!window) fail("no-program", windowClass);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // Opened before the window is told to close: afterwards the process might be gone and there
    // would be nothing left to wait on. SYNCHRONIZE is the only right that waiting needs.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process) fail("no-program", windowClass);
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD waited = WaitForSingleObject(process, timeoutMs);
    CloseHandle(process);
    if (waited != WAIT_OBJECT_0) fail("program-stays", windowClass);
    printf("quit %s\n", windowClass);
    fflush(stdout);
}

static void waitEnabled(const char* idText) {
    if (!current) fail("no-dialog", idText);
    // Looked up once, before the loop. An id the dialog does not have gives null, which never
    // counts as enabled.
    HWND button = GetDlgItem(current, atoi(idText));
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (button && IsWindowEnabled(button) && IsWindowVisible(button)) {
            printf("enabled %s\n", idText);
            fflush(stdout);
            return;
        }
        if (childEnded()) fail("ended-before", idText);
        // A message box in the meantime means the expected end will not come without an answer, so
        // its text is printed and the step fails at once rather than at the timeout.
        if (HWND box = findDialog("box")) {
            printBox(box);
            fail("box-instead", idText);
        }
        Sleep(POLL_MS);
    }
    fail("timeout-enabled", idText);
}

static void waitFile(const char* path) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        // Looked for before the setup is asked whether it has ended, so a file that is already
        // there counts even after the setup's end. The short pause below helps to catch a state
        // that does not last.
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
            printf("file %s\n", path);
            fflush(stdout);
            return;
        }
        if (childEnded()) fail("ended-before", path);
        Sleep(POLL_MS / 5);
    }
    fail("timeout-file", path);
}

static void typeText(const char* spec) {
    // The first colon separates the id from the text, so the text may hold more of them:
    // "2010:E:\Jov" sets "E:\Jov".
    const char* colon = strchr(spec, ':');
    if (!current || !colon) fail("bad-type", spec);
    HWND control = GetDlgItem(current, atoi(spec));
    if (!control) fail("no-control", spec);
    // The system copies the text of WM_SETTEXT to the other process, so no Remote is needed. As
    // the message is sent, the text has been handled before the next step begins.
    SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(colon + 1));
}

static void pressKey(const char* codeText) {
    // Under X the keyboard focus follows the X server's focus events, so it may reach
    // a page a moment after the page has come to rest, and other programs on the same
    // display (tests running side by side) can take it: like a user, the driver brings
    // the page to the front before it types.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    DWORD start = GetTickCount();
    // info keeps the window found here, and both messages below go to it, even if the key press
    // itself moves the focus.
    while (!GetGUIThreadInfo(child.dwThreadId, &info) || !info.hwndFocus) {
        if (GetTickCount() - start >= FOCUS_WAIT_MS) fail("no-focus", codeText);
        if (current) SetForegroundWindow(current);
        Sleep(POLL_MS);
    }
    // "alt+CODE" is the key with Alt held: a system key, bit 29 set.
    bool alt = strncmp(codeText, "alt+", 4) == 0;
    WPARAM key = static_cast<WPARAM>(atoi(alt ? codeText + 4 : codeText));
    LPARAM context = alt ? 1 << 29 : 0;
    // The low word is the repeat count of 1. With Alt the press carries 0x20000001.
    PostMessageA(info.hwndFocus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1 | context);
    // The two top bits say that the key was down before and is now being released: 0xC0000001, or
    // 0xE0000001 with Alt.
    PostMessageA(info.hwndFocus, alt ? WM_SYSKEYUP : WM_KEYUP, key, 1 | context | (3u << 30));
}

static void waitExit() {
    if (WaitForSingleObject(child.hProcess, timeoutMs) != WAIT_OBJECT_0) fail("timeout", "exit");
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    printf("exit %lu\n", code);
    fflush(stdout);
}

static void runStep(const char* step) {
    // Split at the first "=", so a value may contain further ones. A step without "=" gets an
    // empty value, never null.
    const char* eq = strchr(step, '=');
    std::string name = eq ? std::string(step, eq - step) : step;
    const char* value = eq ? eq + 1 : "";
    if (name == "page") {
        current = waitForDialog(value);
        printDialog(value, current);
        autoShot(value);
    } else if (name == "box") {
        answerBox(value);
    } else if (name == "seebox") {
        // The box is left open and current is not changed, so the following steps still act on the
        // page behind it.
        printBox(waitForDialog("box"));
    } else if (name == "quit") {
        quitProgram(value);
    } else if (name == "press") {
        press(value, 1);
    } else if (name == "twice") {
        press(value, 2);
    } else if (name == "close") {
        if (!current) fail("no-dialog", "close");
        PostMessageA(current, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (name == "closebg") {
        closeBackground();
    } else if (name == "count") {
        printCount();
    } else if (name == "alone") {
        waitAlone();
    } else if (name == "focus") {
        printFocus(value);
    } else if (name == "key") {
        pressKey(value);
    } else if (name == "type") {
        typeText(value);
    } else if (name == "list") {
        printList();
    } else if (name == "slide") {
        checkSlide(value);
    } else if (name == "layout") {
        printLayout();
    } else if (name == "select") {
        selectItem(value);
    } else if (name == "open") {
        openItem(value);
    } else if (name == "done") {
        waitEnabled(value);
    } else if (name == "file") {
        waitFile(value);
    } else if (name == "sleep") {
        Sleep(static_cast<DWORD>(atoi(value)));
    } else if (name == "shot") {
        saveShot(value);
    } else if (name == "exit") {
        waitExit();
    } else {
        // A misspelt step ends the run when its turn comes, after the steps before it have been
        // carried out.
        fail("unknown-step", step);
    }
}

int main(int argc, char** argv) {
    int i = 1;
    // Options come in pairs of name and value, hence the step of 2. An unknown option, or one
    // without a value, leaves the loop with i still on it, and the test below then prints the
    // usage.
    for (; i < argc && !strncmp(argv[i], "--", 2); i += 2) {
        if (i + 1 >= argc) break;
        if (!strcmp(argv[i], "--timeout"))
            timeoutMs = static_cast<DWORD>(atoi(argv[i + 1])) * 1000;
        else if (!strcmp(argv[i], "--shots"))
            shotFolder = argv[i + 1];
        else if (!strcmp(argv[i], "--args"))
            setupArguments = argv[i + 1];
        else
            break;
    }
    if (i >= argc || !strncmp(argv[i], "--", 2)) {
        fputs(usage, stderr);
        return 2;
    }
    // The quotes keep a path with spaces together as one argument. The text from --args is added
    // without quotes, so it can hold several arguments.
    std::string command = std::string("\"") + argv[i] + "\"";
    if (!setupArguments.empty()) command += " " + setupArguments;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
        // Printed here rather than through fail, as there is no setup process to end yet.
        printf("FAIL start %s\n", argv[i]);
        return 1;
    }
    for (++i; i < argc; ++i) runStep(argv[i]);
    // Reached only if no step called fail. Refused buttons, layout and slide faults and the
    // setup's own exit code do not change this 0; they have to be read from the output.
    return 0;
}
