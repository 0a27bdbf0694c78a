#pragma once
// Helpers for the result actions' tests under Wine: Unix commands run from
// the test (the print server, mounts), and running the test's own cases in
// a child process that starts with a different environment (a DLL override,
// the print server's address), which a running process cannot take on.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testproc {

inline std::string Env(const char* name) {
    char buffer[4096];
    const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// The source tree (a Unix path), where the test scripts are.
inline std::string SourceRoot() {
    std::string here = __FILE__;
    for (char& c : here)
        if (c == '\\') c = '/';
    const size_t at = here.rfind("/vcl/testdata/actions/");
    return at == std::string::npos ? Env("KV_SOURCE_DIR") : here.substr(0, at);
}

// A name no other process uses, across Wine sessions too (each session
// counts its process ids from the start, so those repeat).
inline std::string UniqueName(const char* stem) {
    static int serial = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return std::string(stem) + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(now.QuadPart) + "-" +
           std::to_string(++serial);
}

// A Unix path as Wine's drive Z: shows it.
inline std::wstring WindowsPath(const std::string& unixPath) {
    std::wstring out = L"Z:";
    for (char c : unixPath) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

inline bool WaitAndClose(PROCESS_INFORMATION& pi, DWORD timeoutMs, DWORD* exitCode) {
    const bool done = WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0;
    if (exitCode) GetExitCodeProcess(pi.hProcess, exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return done;
}

inline std::string ReadFile(const std::wstring& path) {
    std::string out;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    CloseHandle(h);
    return out;
}

inline bool WriteFile(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = bytes.empty() || (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                      written == bytes.size());
    CloseHandle(h);
    return ok;
}

// Runs `command` with /bin/sh and waits for it; returns its exit status, or
// -1 when it could not be run or did not end in time. Wine gives no
// waitable handle for a Unix program, so the command leaves its status in a
// file of its own when it ends.
inline int RunUnix(const std::string& command, DWORD timeoutMs = 120000) {
    const std::string marker = "/tmp/" + UniqueName("kv-run") + ".status";
    const std::wstring markerPath = WindowsPath(marker);
    DeleteFileW(markerPath.c_str());
    const std::string script = "( " + command + " ); echo $? > " + marker + ".part; mv " + marker + ".part " + marker;
    std::wstring line = L"/bin/sh -c \"";
    for (char c : script) line += static_cast<wchar_t>(static_cast<unsigned char>(c));
    line += L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        const std::string status = ReadFile(markerPath);
        if (!status.empty()) {
            DeleteFileW(markerPath.c_str());
            return atoi(status.c_str());
        }
        Sleep(20);
    }
    return -1;
}

// Runs this test program again, through Wine from the Unix side so that
// the variables `env` are in its environment from the start (the platform's
// printing and DLL loading read theirs from there), with `filter` as its
// test filter. Its output is copied to ours (and to `output` when given).
// Returns its exit code (0 when every case passed), or -1 when it could not
// be run. `runAs`, when given, is put before the Unix command that runs it:
// one that runs what follows it as another user, say, or "cd FOLDER &&" to
// start it there; `exe` is a copy of this program to run instead (one that
// user can read). The child runs through tools/wine-run, in the environment
// given (not on a slot of its own): one that has not ended after
// kChildLimit seconds has its stacks written out and is stopped.
constexpr int kChildLimit = 300;
inline int RunSelf(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& env,
                   const std::string& runAs = {}, const std::wstring& exe = {}, std::string* output = nullptr) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string exePath;
    for (const wchar_t* p = exe.empty() ? self : exe.c_str(); *p; ++p) exePath += static_cast<char>(*p);
    const std::string log = "/tmp/" + UniqueName("kv-child") + ".log";
    std::string command = runAs.empty() ? std::string() : runAs + " env ";
    for (const auto& [name, value] : env) command += name + "='" + value + "' ";
    // The failures also come back as a report: a window of the program can
    // leave the child's console output incomplete.
    const std::string report = "/tmp/" + UniqueName("kv-child") + ".xml";
    std::string reportForWindows;
    for (wchar_t c : WindowsPath(report)) reportForWindows += static_cast<char>(c);
    command += "CTEST_RESOURCE_GROUP_COUNT=0 KV_WINE_TIMEOUT=" + std::to_string(kChildLimit) + " " + SourceRoot() +
               "/tools/wine-run '" + exePath + "' --gtest_filter='" + filter + "' '--gtest_output=xml:" +
               reportForWindows + "' > " + log + " 2>&1";
    // Also in our own environment: a Wine program started by the shell may
    // take its environment from this process rather than from the shell.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const auto& [name, value] : env) {
        saved.emplace_back(name, Env(name.c_str()));
        SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
    // The child's own limit, its dump and its end come first.
    const int waitLimit = kChildLimit + 100;
    const int status = RunUnix(command, waitLimit * 1000);
    for (const auto& [name, value] : saved)
        SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
    const std::string text = ReadFile(WindowsPath(log));
    fwrite(text.data(), 1, text.size(), stdout);
    if (output) *output = text;
    if (status == -1)
        printf("RunSelf: the child run of %s had not ended after %d s (or could not be started)\n", filter.c_str(),
               waitLimit);
    const std::string xml = ReadFile(WindowsPath(report));
    for (size_t at = xml.find("<failure message=\""); at != std::string::npos;
         at = xml.find("<failure message=\"", at + 1)) {
        const size_t from = at + 18, to = xml.find('"', from);
        std::string message = xml.substr(from, to - from);
        for (const auto& [entity, c] : {std::pair<const char*, const char*>{"&#x0A;", "\n"}, {"&quot;", "\""},
                                        {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}})
            for (size_t p = message.find(entity); p != std::string::npos; p = message.find(entity, p + 1))
                message.replace(p, strlen(entity), c);
        printf("child failure: %s\n", message.c_str());
    }
    fflush(stdout);
    DeleteFileW(WindowsPath(log).c_str());
    DeleteFileW(WindowsPath(report).c_str());
    return status;
}

}  // namespace testproc
