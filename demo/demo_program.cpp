// A stand-in for the demo product's programs: a small window that shows how it was
// started. The main program also records its command line in a file beside itself,
// so tests can see the arguments the setup gave it.
#include <windows.h>
#include <stdio.h>
#include <string.h>

static const char* commandLine;

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT r;
        GetClientRect(window, &r);
        InflateRect(&r, -8, -8);
        DrawTextA(dc, commandLine, -1, &r, DT_WORDBREAK);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

#ifdef DEMO_RECORDS_COMMAND_LINE
static void recordCommandLine() {
    char path[MAX_PATH + 32];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    char* dot = strrchr(path, '.');
    if (dot) *dot = '\0';
    strcat(path, "-command-line.txt");
    FILE* f = fopen(path, "wb");
    if (!f) return;
    fputs(commandLine, f);
    fclose(f);
}
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    commandLine = GetCommandLineA();
#ifdef DEMO_RECORDS_COMMAND_LINE
    recordCommandLine();
#endif
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = DEMO_PROGRAM_NAME;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA(DEMO_PROGRAM_NAME, DEMO_PROGRAM_NAME, WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 480, 160, nullptr, nullptr, instance,
                                nullptr);
    ShowWindow(window, show);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
