#pragma once
// For the window tests and the fields' benchmark: text on the clipboard as
// another program would leave it, and long texts to put there.
#include <windows.h>

#include <cstring>
#include <string>

namespace testclip {

// `text` as the clipboard's only format, CF_UNICODETEXT; false when the
// clipboard could not be opened.
inline bool PutText(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(h), text.c_str(), bytes);
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
    return true;
}

// `piece` over and over, at least `size` characters (about 9 MB by default).
inline std::wstring Repeated(const std::wstring& piece, size_t size = size_t(9) << 20) {
    std::wstring t;
    t.reserve(size + piece.size());
    while (t.size() < size) t += piece;
    return t;
}

}  // namespace testclip
