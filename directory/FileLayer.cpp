/*
 * Turns the platform's own open, read, size and close calls into one sequential byte source, with
 * a Windows half and a POSIX half behind the same class. The constructor opens the source, Read is
 * called until it returns 0, then Close reports a failed close; the destructor closes only what is
 * still open. Failures go through RaiseIoError, which keeps the platform's number beside its text.
 */
#include "FileLayer.h"

#include <cstdio>

#include "../common/Exceptions.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvdir {

std::string IoErrorText(int code) {
#ifdef _WIN32
    if (code == ERROR_FILE_NOT_FOUND) return "File not found";
    if (code == ERROR_ACCESS_DENIED) return "File access denied";
#else
    if (code == ENOENT) return "File not found";
    if (code == EACCES || code == EPERM) return "File access denied";
#endif
    // Ten characters of text, at most eleven of a 32-bit number and the ending zero make 22, so 32
    // is room enough.
    char text[32];
    std::snprintf(text, sizeof text, "I/O error %d", code);
    return text;
}

void RaiseIoError(int code) { throw EInOutError(IoErrorText(code), code); }

std::unique_ptr<TByteSource> OpenFile(const std::string& utf8Name) {
    return std::make_unique<TReadFile>(utf8Name);
}

TOpenSource OpenSource = OpenFile;

#ifdef _WIN32

static std::wstring Widen(const std::string& utf8) {
    // MultiByteToWideChar fails on a length of zero, so an empty name is answered here.
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

TReadFile::TReadFile(const std::string& utf8Name) {
    std::wstring name = Widen(utf8Name);
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) RaiseIoError(int(GetLastError()));
    // Only a plain file holds a directory: a device never ends (a link to
    // /dev/zero would be read for ever) and a pipe has no file to read.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        // The destructor does not run when a constructor throws, so the handle is closed before
        // the raise.
        CloseHandle(h);
        RaiseIoError(ERROR_ACCESS_DENIED);
    }
    handle_ = h;
    open_ = true;
}

TReadFile::~TReadFile() {
    if (open_) CloseHandle(static_cast<HANDLE>(handle_));
}

size_t TReadFile::Read(char* buffer, size_t size) {
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), buffer, DWORD(size), &got, nullptr)) {
        DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
        RaiseIoError(int(code));
    }
    return got;
}

void TReadFile::Close() {
    // Cleared before the call: if this raises, the destructor must not close the handle a second
    // time.
    open_ = false;
    if (!CloseHandle(static_cast<HANDLE>(handle_))) RaiseIoError(int(GetLastError()));
}

uint64_t TReadFile::SizeHint() const {
    LARGE_INTEGER size;
    if (!open_ || !GetFileSizeEx(static_cast<HANDLE>(handle_), &size) || size.QuadPart < 0) return 0;
    return uint64_t(size.QuadPart);
}

#else

TReadFile::TReadFile(const std::string& utf8Name) {
    int fd;
    do {
        fd = ::open(utf8Name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseIoError(errno);
    fd_ = fd;
    open_ = true;
}

TReadFile::~TReadFile() {
    if (open_) ::close(fd_);
}

size_t TReadFile::Read(char* buffer, size_t size) {
    // EINTR means that a signal came before any byte was read, so repeating the same read loses
    // nothing.
    for (;;) {
        ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) return size_t(got);
        if (errno != EINTR) RaiseIoError(errno);
    }
}

void TReadFile::Close() {
    open_ = false;
    // An interrupted close is not retried: on Linux the descriptor is already gone, and its number
    // may by then belong to another file.
    if (::close(fd_) != 0 && errno != EINTR) RaiseIoError(errno);
}

uint64_t TReadFile::SizeHint() const {
    struct stat st;
    if (!open_ || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
    return uint64_t(st.st_size);
}

#endif

}  // namespace kvdir
