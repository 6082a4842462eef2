// The least a Windows program needs for a window: one top-level window and a message loop, ended with
// DestroyWindow and PostQuitMessage when it is closed. The baseline for how long Wine takes to close a
// window and end a process when nothing else runs in it.
//
// Each step of the close is written to stderr with the wall clock time (Unix seconds), so that a script
// on the Linux side can put it on the same time line as what it sees on the X display.

#include <windows.h>
#include <stdio.h>

static void mark(const char* what)
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    // FILETIME counts 100 ns steps from 1601; Unix time starts 11644473600 s later.
    unsigned long long t = ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    t -= 116444736000000000ULL;
    fprintf(stderr, "mark %s %llu.%07llu\n", what, t / 10000000ULL, t % 10000000ULL);
    fflush(stderr);
}

static void atExit(void) { mark("atexit"); }

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_CLOSE:
        mark("close");
        DestroyWindow(window);
        mark("destroyed");
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"WineCloseWin32";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"WineCloseWin32", L"WineCloseWin32", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 400, 300, NULL, NULL, instance, NULL);
    ShowWindow(window, show);
    UpdateWindow(window);
    atexit(atExit);

    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    mark("loop-ended");
    return (int)message.wParam;
}
