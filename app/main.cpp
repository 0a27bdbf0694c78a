#include <windows.h>
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    MessageBoxW(nullptr, L"\u041a\u0432\u0430\u0440\u043d\u0438\u0441 2001", L"Kvarnis", MB_OK);
    return 0;
}
