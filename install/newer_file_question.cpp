/*
 * Decides whether a file on disk is replaced, asking the user through a modal dialog.
 * askReplaceNewerFile first looks at setup.newerFileAnswer, where an earlier "all" answer settles
 * the matter without asking. Otherwise it formats the date and size of both files and passes them
 * to newerFileProc, whose EndDialog value becomes the answer.
 */
#include "install/newer_file_question.h"
#include "install/file_date.h"
#include "resources/newer_file_ids.h"
#include "app/setup_state.h"
#include "common/size_text.h"
#include "app/slide_geometry.h"
#include "common/fixed_text.h"
#include <stdio.h>

// Dialog results of the four buttons.
enum { RESULT_KEEP_ALL = 0, RESULT_KEEP = 1, RESULT_REPLACE_ALL = 2, RESULT_REPLACE = 3 };

// Lives on askReplaceNewerFile's stack, with path only borrowed; that is enough because
// DialogBoxParamA returns only after the dialog has closed.
struct NewerFileTexts {
    const char* path;
    char disk[TEXT_CAPACITY];
    char entry[TEXT_CAPACITY];
};

static void describeFile(char (&text)[TEXT_CAPACITY], uint64_t time, uint32_t size) {
    char date[FILE_DATE_CAPACITY];
    formatFileDate(time, date);
    snprintf(text, sizeof text, "%s (%s)", date, formatSize(size));
}

static void placeCentred(HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    const RECT& area = setup.workArea;
    PagePlace place = centredPlace(area.left, area.top, area.right, area.bottom, r.right - r.left,
                                   r.bottom - r.top);
    // SWP_NOSIZE makes Windows ignore the two zeros given as width and height.
    SetWindowPos(dialog, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

static INT_PTR CALLBACK newerFileProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const NewerFileTexts* texts = reinterpret_cast<const NewerFileTexts*>(lParam);
        SetDlgItemTextA(dialog, IDC_NEWER_DISK_PATH, texts->path);
        SetDlgItemTextA(dialog, IDC_NEWER_DISK_DATE, texts->disk);
        SetDlgItemTextA(dialog, IDC_NEWER_ENTRY_PATH, texts->path);
        SetDlgItemTextA(dialog, IDC_NEWER_ENTRY_DATE, texts->entry);
        placeCentred(dialog);
        return TRUE;
    }
    // FALSE leaves the message to the default dialog handling, which turns WM_CLOSE into IDCANCEL,
    // so the close box does nothing either.
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_NEWER_REPLACE: EndDialog(dialog, RESULT_REPLACE); return TRUE;
    case IDC_NEWER_REPLACE_ALL: EndDialog(dialog, RESULT_REPLACE_ALL); return TRUE;
    case IDC_NEWER_KEEP: EndDialog(dialog, RESULT_KEEP); return TRUE;
    case IDC_NEWER_KEEP_ALL: EndDialog(dialog, RESULT_KEEP_ALL); return TRUE;
    default: return TRUE;  // Escape (IDCANCEL) does nothing: one of the buttons must be pressed
    }
}

bool askReplaceNewerFile(const char* path, HWND parent, uint64_t diskTime, uint32_t diskSize,
                         uint64_t entryTime, uint32_t entrySize) {
    if (setup.newerFileAnswer == 1) return true;
    if (setup.newerFileAnswer == -1) return false;
    NewerFileTexts texts;
    texts.path = path;
    describeFile(texts.disk, diskTime, diskSize);
    describeFile(texts.entry, entryTime, entrySize);
    INT_PTR result = DialogBoxParamA(setup.instance, MAKEINTRESOURCEA(IDD_NEWER_FILE), parent,
                                     newerFileProc, reinterpret_cast<LPARAM>(&texts));
    // DialogBoxParamA gives -1 on failure and 0 for an invalid parent, the same 0 as
    // RESULT_KEEP_ALL. Both reach default, so the file on disk is kept and later calls no longer
    // try to ask.
    switch (result) {
    case RESULT_REPLACE: return true;
    case RESULT_REPLACE_ALL: setup.newerFileAnswer = 1; return true;
    case RESULT_KEEP: return false;
    default: setup.newerFileAnswer = -1; return false;  // Keep all, or no dialog
    }
}
