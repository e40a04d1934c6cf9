// Runs a command line the way Add/Remove Programs runs an UninstallString, answers
// the message boxes of the started program in order and prints what they said:
//   uninstall_driver "COMMAND LINE" [yes|no|ok|retry|cancel]...
// Output: 'box "caption" text' per box (CR LF shown as \r\n), then 'exit CODE';
// 'FAIL ...' and exit code 1 when a box does not come or the program does not end.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "box_driver.h"

static std::string shown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\\r\\n";
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: uninstall_driver \"COMMAND LINE\" [yes|no|ok|retry|cancel]...\n");
        return 2;
    }
    std::string line = argv[1];
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &child)) {
        printf("FAIL start %lu\n", GetLastError());
        return 1;
    }
    for (int i = 2; i < argc; i++) {
        const char* a = argv[i];
        int button = !strcmp(a, "yes") ? IDYES : !strcmp(a, "no") ? IDNO : !strcmp(a, "retry") ? IDRETRY
                     : !strcmp(a, "cancel") ? IDCANCEL : IDOK;
        SeenBox box;
        if (!answerBox(child.dwProcessId, button, &box, 60000)) {
            printf("FAIL no box for %s\n", argv[i]);
            TerminateProcess(child.hProcess, 1);
            return 1;
        }
        printf("box \"%s\" %s\n", box.caption.c_str(), shown(box.text).c_str());
        fflush(stdout);
    }
    if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
        printf("FAIL still running\n");
        TerminateProcess(child.hProcess, 1);
        return 1;
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    printf("exit %lu\n", code);
    return 0;
}
