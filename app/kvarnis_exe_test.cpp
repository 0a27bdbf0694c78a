// kvarnis.exe as it is shipped: what Windows reads from the file itself
// (version information, manifest, icon) and the layout it carries.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "vcl/Win1251.h"
#include "vcl/testdata/actions/TestProcess.h"

namespace {

// The exe's path as Windows sees it (a Linux path under Wine is on Z:).
std::wstring ExePath() {
    const std::string path = testproc::Env("KV_EXE");
    // An empty value goes back unchanged, so SetUp can report it. Anything not starting with '/'
    // is taken to be a Windows path already and only needs widening.
    if (path.empty() || path[0] != '/') return Win1251ToWide(path);
    return testproc::WindowsPath(path);
}

// Opens the exe anew for each test and maps it as data, so none of its code runs. Tests read it
// either through module (resources) or through path (the version API, which takes a file name).
class ShippedExe : public ::testing::Test {
protected:
    void SetUp() override {
        path = ExePath();
        ASSERT_FALSE(path.empty()) << "KV_EXE names no file";
        // With these flags no imports are resolved and no entry point is called. The handle serves
        // resource lookups only, not GetProcAddress.
        module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << "cannot open the exe, error " << GetLastError();
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when module may still be null.
        if (module) FreeLibrary(module);
    }

    // Returns a copy of the resource's raw bytes, or an empty string if it is not found. The
    // locked pointer belongs to the mapped module and needs no unlocking or freeing.
    std::string Resource(LPCWSTR type, LPCWSTR name) {
        HRSRC r = FindResourceW(module, name, type);
        if (!r) return {};
        HGLOBAL g = LoadResource(module, r);
        const char* p = static_cast<const char*>(LockResource(g));
        return p ? std::string(p, SizeofResource(module, r)) : std::string();
    }

    std::wstring path;
    HMODULE module = nullptr;
};

}  // namespace

TEST_F(ShippedExe, CarriesItsVersionInformation) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    // VerQueryValueW hands out pointers into block, so block must outlive fixed and the strings
    // queried below.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit parts: MS 0x00010002 with LS 0x00030004 gives "1.2.3". The
    // fourth part is not compared.
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(version, KV_VERSION_TEXT);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    struct Field { const wchar_t* key; const wchar_t* value; };
    // The empty wide literal before KV_VERSION_TEXT makes the joined literal wide, since the macro
    // is also used as narrow text above.
    const Field fields[] = {
        {L"ProductName", L"Кварнис"},
        {L"OriginalFilename", L"kvarnis.exe"},
        {L"FileVersion", L"" KV_VERSION_TEXT},
        {L"ProductVersion", L"" KV_VERSION_TEXT},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(WideToWin1251(f.key));
        wchar_t* value = nullptr;
        // The table name is a language id and a code page in hex: 0419 is Russian, 04E3 is 1251.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041904E3\\") + f.key;
        ASSERT_TRUE(VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &len));
        EXPECT_EQ(std::wstring(value), f.value);
    }
    wchar_t* description = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\041904E3\\FileDescription",
                               reinterpret_cast<void**>(&description), &len));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::wstring(description).rfind(L"Кварнис", 0), 0u);
}

TEST_F(ShippedExe, ManifestDeclaresItDpiUnawareAndRunsAsInvoker) {
    const std::string manifest = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));  // RT_MANIFEST
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">false</dpiAware>"),
              std::string::npos);
    EXPECT_NE(manifest.find(">unaware</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    // This covers the whole manifest, so any setting with the value "true", even an unrelated one,
    // fails here.
    EXPECT_EQ(manifest.find("true"), std::string::npos) << "nothing in it may turn DPI awareness on";
}

TEST_F(ShippedExe, IconIs32By32With16Colours) {
    HICON icon = static_cast<HICON>(
        LoadImageW(module, L"MAINICON", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof colour, &colour));
    EXPECT_EQ(colour.bmWidth, 32);
    EXPECT_EQ(colour.bmHeight, 32);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted separately from the
    // icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    // The group entry tells the colours as stored.
    const std::string group = Resource(MAKEINTRESOURCEW(14), L"MAINICON");  // RT_GROUP_ICON
    // A 6-byte header is followed by 14 bytes per image, so the first entry's fields start at
    // offset 6. The check keeps the indexing below in bounds.
    ASSERT_GE(group.size(), 6u + 14u);
    EXPECT_EQ(uint8_t(group[4]), 1);   // one image
    EXPECT_EQ(uint8_t(group[6]), 32);  // width
    EXPECT_EQ(uint8_t(group[7]), 32);  // height
    EXPECT_EQ(uint8_t(group[8]), 16);  // colours
}

TEST_F(ShippedExe, CarriesTheWindowLayoutWithItsChrome) {
    const std::string layout = Resource(MAKEINTRESOURCEW(10), L"TFORM1");  // RT_RCDATA
    ASSERT_FALSE(layout.empty());
    // The layout must be stored as text, beginning directly with the form's object line.
    EXPECT_EQ(layout.rfind("object Form1: TForm1", 0), 0u);
    for (const char* part : {"object DravoltWallpaper1: TDravoltWallpaper", "object FindBtn: TDravoltGradientButton",
                             "object BackBtn: TDravoltButton", "Image.Data = {", "MouseOverImage.Data = {"})
        EXPECT_NE(layout.find(part), std::string::npos) << part;
}
