#include "Console.h"

#include "../common/Exceptions.h"
#include "../common/Isa.h"
#include "FileLayer.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Text.h"

namespace kvtel {

std::string ReadWholeFile(const std::string& utf8Name, size_t& size) {
    kvdir::TReadFile file(utf8Name);
    std::string bytes;
    bytes.resize(size_t(file.SizeHint()) + 1);
    size = 0;
    for (;;) {
        if (bytes.size() - size < 65536) bytes.resize(2 * bytes.size() + 65536);
        const size_t got = file.Read(bytes.data() + size, bytes.size() - size);
        if (got == 0) break;
        size += got;
    }
    file.Close();
    bytes.resize(size + ReadSlack, '\0');
    std::fill(bytes.begin() + std::ptrdiff_t(size), bytes.end(), '\0');
    return bytes;
}

#ifdef _WIN32

namespace {

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

std::string Narrow(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

HANDLE Handle(TStream s) { return GetStdHandle(s == TStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }

bool IsConsole(HANDLE h) {
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

void WriteAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD wrote = 0;
        const DWORD n = DWORD(std::min<size_t>(bytes.size(), 1 << 20));
        if (!WriteFile(h, bytes.data(), n, &wrote, nullptr) || wrote == 0) return;
        bytes.remove_prefix(wrote);
    }
}

void ToConsole(HANDLE h, const std::wstring& w) {
    for (size_t at = 0; at < w.size();) {
        DWORD wrote = 0;
        const DWORD n = DWORD(std::min<size_t>(w.size() - at, 8192));
        if (!WriteConsoleW(h, w.data() + at, n, &wrote, nullptr) || wrote == 0) return;
        at += wrote;
    }
}

[[noreturn]] void RaiseLast() { kvdir::RaiseIoError(int(GetLastError())); }

}  // namespace

std::vector<std::string> Arguments(int, char**) {
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) args.push_back(Narrow(w[i]));
    LocalFree(w);
    return args;
}

void WriteText(TStream stream, std::string_view utf8) {
    const HANDLE h = Handle(stream);
    if (IsConsole(h)) ToConsole(h, Wide(utf8));
    else WriteAll(h, utf8);
}

void WriteBytes(TStream stream, std::string_view cp1251) {
    const HANDLE h = Handle(stream);
    if (IsConsole(h)) ToConsole(h, Wide(Cp1251ToUtf8(cp1251)));
    else WriteAll(h, cp1251);
}

// The file an existing name leads to, through any link, in full; empty for
// a name no file has yet. Raises EInOutError where the user may not write
// that file: the replace below needs only the folder's right.
std::wstring ExistingFileToWrite(const std::wstring& name) {
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return {};
        kvdir::RaiseIoError(int(code));
    }
    wchar_t resolved[32768];
    const DWORD n = GetFinalPathNameByHandleW(h, resolved, DWORD(std::size(resolved)), FILE_NAME_NORMALIZED);
    const DWORD code = GetLastError();
    CloseHandle(h);
    if (n == 0 || n >= std::size(resolved)) kvdir::RaiseIoError(int(code));
    // Back from \\?\C:\... and \\?\UNC\server\... to the forms the calls
    // below take.
    const std::wstring path = resolved;
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
    return path;
}

void WriteFileInPlace(const std::string& utf8Name, std::string_view bytes) {
    std::wstring name = Wide(utf8Name);
    wchar_t full[32768];
    const DWORD n = GetFullPathNameW(name.c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full)) RaiseLast();
    name = full;
    // A link stays a link: the file it leads to takes the bytes.
    if (std::wstring existing = ExistingFileToWrite(name); !existing.empty()) name = existing;
    const std::wstring dir = name.substr(0, name.find_last_of(L"\\/") + 1);
    wchar_t temp[MAX_PATH + 1];
    if (!GetTempFileNameW(dir.c_str(), L"kvt", 0, temp)) RaiseLast();
    HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        DeleteFileW(temp);
        kvdir::RaiseIoError(int(code));
    }
    DWORD wrote = 0;
    bool ok = true;
    for (size_t at = 0; ok && at < bytes.size(); at += wrote)
        ok = WriteFile(h, bytes.data() + at, DWORD(std::min<size_t>(bytes.size() - at, 1 << 20)), &wrote,
                       nullptr) && wrote > 0;
    ok = ok && FlushFileBuffers(h);
    DWORD code = ok ? 0 : GetLastError();
    if (!CloseHandle(h) && ok) ok = false, code = GetLastError();
    // An existing file keeps its rights and attributes: the new content
    // takes its place, not the new file's.
    if (ok && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES)
        ok = ReplaceFileW(name.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    else if (ok)
        ok = MoveFileExW(temp, name.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        if (!code) code = GetLastError();
        DeleteFileW(temp);
        kvdir::RaiseIoError(int(code));
    }
}

void WaitForKeyIfOwnConsole() {
    DWORD pids[2];
    if (GetConsoleProcessList(pids, 2) != 1) return;
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!IsConsole(in)) return;
    WriteText(TStream::Out, "Нажмите любую клавишу…\n");
    FlushConsoleInputBuffer(in);
    for (;;) {
        INPUT_RECORD r;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &r, 1, &got)) return;
        if (got && r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown) return;
    }
}

#else

namespace {

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

[[noreturn]] void RaiseErrno() { kvdir::RaiseIoError(errno); }

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void WriteText(TStream stream, std::string_view utf8) { WriteAll(stream == TStream::Out ? 1 : 2, utf8); }

void WriteBytes(TStream stream, std::string_view cp1251) { WriteAll(stream == TStream::Out ? 1 : 2, cp1251); }

void WriteFileInPlace(const std::string& given, std::string_view bytes) {
    // A link stays a link: the file it leads to takes the text.
    std::string name = given;
    if (char* real = ::realpath(given.c_str(), nullptr)) {
        name = real;
        std::free(real);
    }
    // The user's right to write an existing file decides, not the folder's:
    // the rename below needs only the folder's.
    if (::access(name.c_str(), F_OK) == 0 && ::access(name.c_str(), W_OK) != 0) RaiseErrno();
    const size_t slash = name.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) +
                       ".kvarnis-tel-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) RaiseErrno();
    struct stat st;
    mode_t mode;
    if (::stat(name.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // The owner too where this process may give it (as root); otherwise
        // the new file is the writer's, as any new file.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    for (std::string_view rest = bytes; ok && !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) rest.remove_prefix(size_t(n));
    }
    ok = ok && ::fsync(fd) == 0;
    int code = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) ok = false, code = errno;
    if (ok && ::rename(temp.c_str(), name.c_str()) != 0) ok = false, code = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        kvdir::RaiseIoError(code);
    }
}

void WaitForKeyIfOwnConsole() {}

#endif

}  // namespace kvtel
