// The floor for the start-up benchmark: a program that shows one window of
// the main window's size with one CreateWindowExW, and nothing else. It ends
// at a click on it or when it is closed.
#include <windows.h>

namespace {

LRESULT CALLBACK BareProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_CLOSE: DestroyWindow(wnd); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(wnd, msg, w, l);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = L"KvarnisBareWindow";
    RegisterClassW(&wc);
    // The main window's size and style: borderless, 652 x 413, centred.
    const int w = 652, h = 413;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"bare window", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                               nullptr, instance, nullptr);
    if (!wnd) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
