// The call request's wrapper under Wine: where the library is looked for,
// and Wine's own library, which cannot place calls, told from one that can.
#include "Tapi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CallRequest, AMissingLibraryOrEntryPointIsARefusal) {
    EXPECT_EQ(RequestMakeCall("2233445", L"kv-no-such-tapi.dll"), kTapiUnavailable);
    EXPECT_EQ(RequestMakeCall("2233445", L"kernel32.dll"), kTapiUnavailable);
    EXPECT_NE(kTapiUnavailable, 0);
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    const std::wstring exe(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return exe.substr(0, exe.find_last_of(L"\\/"));
}

std::wstring SystemFolder() {
    wchar_t dir[MAX_PATH];
    return std::wstring(dir, GetSystemDirectoryW(dir, MAX_PATH));
}

struct TTry {
    std::wstring name;
    DWORD flags;
    bool operator==(const TTry&) const = default;
};

void PrintTo(const TTry& t, std::ostream* os) {
    *os << "{" << testing::PrintToString(t.name) << ", 0x" << std::hex << t.flags << "}";
}

// A system as the loader sees it: whether it knows the safe search flags,
// and the one full path (if any) where the library lies.
struct LoaderCase {
    const char* name;
    bool knowsSearchFlags;
    DWORD otherError;         // the error when the flags are known but nothing is found (0: found)
    std::wstring foundAt;     // a full path that loads, when the flags are unknown
    std::vector<TTry> tried;  // what the loader is asked, in order
    bool loaded;
};

class CallLibrary : public testing::TestWithParam<LoaderCase> {};

TEST_P(CallLibrary, IsLookedForInTheProgramsFolderThenTheSystemsAndNeverByABareNameAlone) {
    const LoaderCase& c = GetParam();
    std::vector<TTry> tried;
    HMODULE self = GetModuleHandleW(nullptr);
    auto load = [&](const std::wstring& name, DWORD flags) -> HMODULE {
        tried.push_back({name, flags});
        if (flags & LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) {
            if (!c.knowsSearchFlags) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            if (c.otherError) {
                SetLastError(c.otherError);
                return nullptr;
            }
            return self;
        }
        if (name == c.foundAt) return self;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    };
    EXPECT_EQ(LoadCallLibrary(L"tapi32.dll", load) != nullptr, c.loaded);
    EXPECT_EQ(tried, c.tried);
}

const TTry kSafeSearch{L"tapi32.dll", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS};

INSTANTIATE_TEST_SUITE_P(
    Systems, CallLibrary,
    testing::Values(
        LoaderCase{"WithTheSearchFlags", true, 0, L"", {kSafeSearch}, true},
        LoaderCase{"WithTheSearchFlagsAndNoLibrary", true, ERROR_MOD_NOT_FOUND, L"", {kSafeSearch}, false},
        LoaderCase{"WithoutTheFlagsInTheProgramsFolder", false, 0, ProgramFolder() + L"\\tapi32.dll",
                   {kSafeSearch, {ProgramFolder() + L"\\tapi32.dll", LOAD_WITH_ALTERED_SEARCH_PATH}}, true},
        LoaderCase{"WithoutTheFlagsInTheSystemFolder", false, 0, SystemFolder() + L"\\tapi32.dll",
                   {kSafeSearch,
                    {ProgramFolder() + L"\\tapi32.dll", LOAD_WITH_ALTERED_SEARCH_PATH},
                    {SystemFolder() + L"\\tapi32.dll", LOAD_WITH_ALTERED_SEARCH_PATH}},
                   true},
        LoaderCase{"WithoutTheFlagsNowhere", false, 0, L"",
                   {kSafeSearch,
                    {ProgramFolder() + L"\\tapi32.dll", LOAD_WITH_ALTERED_SEARCH_PATH},
                    {SystemFolder() + L"\\tapi32.dll", LOAD_WITH_ALTERED_SEARCH_PATH}},
                   false}),
    [](const testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

// A loader for a system without the safe search flags, passing full paths
// on to the real one.
HMODULE WithoutSearchFlags(const std::wstring& name, DWORD flags) {
    if (flags & LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(name.c_str(), nullptr, flags);
}

// The tests run under Wine, whose own tapi32.dll lies in the system folder
// (no stand-in is beside this test).
TEST(WinesCallService, IsToldApartAndEveryRequestToItIsRefused) {
    ASSERT_TRUE(RunningOnWine());
    for (bool flags : {true, false}) {
        HMODULE tapi = flags ? LoadCallLibrary(L"tapi32.dll") : LoadCallLibrary(L"tapi32.dll", WithoutSearchFlags);
        ASSERT_NE(tapi, nullptr) << flags;
        EXPECT_TRUE(IsWineBuiltin(tapi)) << flags;
        FreeLibrary(tapi);
        EXPECT_EQ(flags ? RequestMakeCall("2233445") : RequestMakeCall("2233445", L"tapi32.dll", WithoutSearchFlags),
                  kTapiUnavailable)
            << flags;
    }
    // A module built for Windows, as a real call service or the stand-in is,
    // carries no such mark.
    EXPECT_FALSE(IsWineBuiltin(GetModuleHandleW(nullptr)));
    EXPECT_TRUE(IsWineBuiltin(GetModuleHandleW(L"kernel32.dll")));
    EXPECT_FALSE(IsWineBuiltin(nullptr));
}

}  // namespace
