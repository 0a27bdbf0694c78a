// A program that never ends, for the test of tools/wine-run's limit: its
// main thread waits for an event that nobody sets, a second thread sleeps
// for ever, and it shows a window, so that the dump has stacks and a window
// to name.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(noinline) void WaitsForAnEventNobodySets() {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WaitForSingleObject(never, INFINITE);
}

extern "C" __declspec(noinline) DWORD WINAPI SleepsForEver(void*) {
    Sleep(INFINITE);
    return 0;
}

int main() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KvHangsWindow";
    RegisterClassW(&wc);
    CreateWindowExW(0, wc.lpszClassName, L"Never ends", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                    nullptr, nullptr, wc.hInstance, nullptr);
    CreateThread(nullptr, 0, SleepsForEver, nullptr, 0, nullptr);
    std::printf("hangs: waiting\n");
    std::fflush(stdout);
    WaitsForAnEventNobodySets();
    return 0;
}
