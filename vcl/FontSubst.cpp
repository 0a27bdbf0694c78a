#include "FontSubst.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "Win1251.h"

namespace {

HANDLE registeredFont = nullptr;  // from AddFontMemResourceEx
bool substituting = false;

bool SameFace(const std::string& a, const char* b) {
    // Face names are ASCII here; Windows compares them without regard to case.
    return _stricmp(a.c_str(), b) == 0;
}

}  // namespace

namespace symfont {

bool FontHasCommandSymbols(const char* face) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    // Wine answers a request it has seen before from a cache that fonts
    // added since then do not clear; a height not asked for before makes it
    // look again. The glyphs a font has do not depend on the height.
    static int probes = 0;
    LOGFONTW lf{};
    lf.lfHeight = -(200 + probes++ % 10000);
    lf.lfCharSet = SYMBOL_CHARSET;
    std::wstring wface = Win1251ToWide(face);
    wcsncpy(lf.lfFaceName, wface.c_str(), LF_FACESIZE - 1);
    bool ok = false;
    if (HFONT font = CreateFontIndirectW(&lf)) {
        HGDIOBJ old = SelectObject(dc, font);
        // A missing face is quietly replaced by another font, which may well
        // have a glyph at these codes: it must be the face asked for.
        wchar_t got[LF_FACESIZE] = {};
        if (GetTextFaceW(dc, LF_FACESIZE, got) > 0 && _wcsicmp(got, wface.c_str()) == 0) {
            std::vector<WCHAR> codes;
            for (char c : kCommandSymbols) codes.push_back(static_cast<WCHAR>(0xF000 + static_cast<unsigned char>(c)));
            std::vector<WORD> glyphs(codes.size(), 0xFFFF);
            const int n = static_cast<int>(codes.size());
            if (GetGlyphIndicesW(dc, codes.data(), n, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
                static_cast<DWORD>(n)) {
                ok = true;
                for (WORD g : glyphs) ok = ok && g != 0xFFFF && g != 0;  // 0 is the box glyph
            }
        }
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
    return ok;
}

std::string_view EmbeddedSymbolFont() {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, L"KVARNIS_SYMBOLS", RT_RCDATA);
    if (!res) return {};
    HGLOBAL data = LoadResource(module, res);
    const DWORD size = SizeofResource(module, res);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes || size == 0) return {};
    return {static_cast<const char*>(bytes), size};
}

bool InstallStandIn(bool needed, std::string_view fontFile) {
    if (substituting) return true;
    if (!needed || fontFile.empty()) return false;
    DWORD fonts = 0;
    // The system takes its own copy of the bytes; the pointer is not kept.
    HANDLE handle = AddFontMemResourceEx(const_cast<char*>(fontFile.data()), static_cast<DWORD>(fontFile.size()),
                                         nullptr, &fonts);
    if (!handle) return false;
    if (fonts == 0 || !FontHasCommandSymbols(kStandInFace)) {
        RemoveFontMemResourceEx(handle);
        return false;
    }
    registeredFont = handle;
    substituting = true;
    return true;
}

bool StandInInstalled() { return substituting; }

void RemoveStandIn() {
    substituting = false;
    if (registeredFont) RemoveFontMemResourceEx(registeredFont);
    registeredFont = nullptr;
}

}  // namespace symfont

void InstallSymbolFontStandIn() {
    if (symfont::StandInInstalled()) return;
    symfont::InstallStandIn(!symfont::FontHasCommandSymbols(symfont::kSymbolFace), symfont::EmbeddedSymbolFont());
}

std::string SubstitutedFontFace(const std::string& name) {
    if (substituting && SameFace(name, symfont::kSymbolFace)) return symfont::kStandInFace;
    return name;
}
