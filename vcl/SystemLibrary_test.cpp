// The system libraries loaded on first use: from the system folder, once,
// and with an error that names what is missing.
#include "vcl/SystemLibrary.h"

#include <gtest/gtest.h>
#include <commdlg.h>

#include <string>

namespace {

std::wstring ModuleFile(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, n);
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = towlower(c);
    return s;
}

TEST(SystemLibrary, IsLoadedOnFirstUseFromTheSystemFolder) {
    // Nothing in this program links the common dialogs: they come in only
    // when first asked for.
    ASSERT_EQ(GetModuleHandleW(L"comdlg32.dll"), nullptr);
    const auto error = SystemFunction<decltype(&CommDlgExtendedError)>(L"comdlg32.dll", "CommDlgExtendedError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error(), 0u);
    const HMODULE module = GetModuleHandleW(L"comdlg32.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Lower(ModuleFile(module)), Lower(SystemLibraryPath(L"comdlg32.dll")));
    // Asked again: the same library, not a second load.
    EXPECT_EQ(SystemFunction<decltype(&CommDlgExtendedError)>(L"comdlg32.dll", "CommDlgExtendedError"), error);
}

TEST(SystemLibrary, PathIsInTheSystemFolder) {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(Lower(SystemLibraryPath(L"winspool.drv")), Lower(std::wstring(folder, n) + L"\\winspool.drv"));
}

TEST(SystemLibrary, MissingLibraryOrFunctionIsNamed) {
    struct Case {
        const wchar_t* library;
        const char* function;
        const char* message;
    };
    const Case cases[] = {
        {L"kvarnis-absent.dll", "Anything", "Cannot load the system library kvarnis-absent.dll"},
        {L"comdlg32.dll", "NoSuchFunction", "The system library comdlg32.dll has no function NoSuchFunction"},
    };
    for (const Case& c : cases) {
        try {
            SystemFunctionAddress(c.library, c.function);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const ESystemLibrary& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

}  // namespace
