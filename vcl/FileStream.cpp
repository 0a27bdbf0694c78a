/*
 * Wraps one Windows file handle for sequential reading or writing, with failures of the transfers
 * raised as exceptions. Opening does not raise, so callers check Valid() first; a writer finishes
 * with Commit, because the destructor drops any error from closing.
 */
#include "FileStream.h"

#ifdef _WIN32
#include <algorithm>

#include "SysUtils.h"

namespace {
constexpr size_t kPiece = size_t(1) << 20;
}

TFileStream TFileStream::OpenRead(const std::wstring& path) {
    return TFileStream(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

TFileStream TFileStream::Rewrite(const std::wstring& path) {
    return TFileStream(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool TFileStream::IsDiskFile() const { return Valid() && GetFileType(h_) == FILE_TYPE_DISK; }

std::optional<uint64_t> TFileStream::Size() const {
    LARGE_INTEGER size{};
    if (!Valid() || !GetFileSizeEx(h_, &size)) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

size_t TFileStream::Read(char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        // A request for 2.5 MiB becomes calls for 1, 1 and 0.5 MiB; the cap also keeps the size
        // within a DWORD.
        const DWORD chunk = static_cast<DWORD>(std::min(size - done, kPiece));
        if (!ReadFile(h_, buffer + done, chunk, &got, nullptr)) throw EReadError("Stream read error");
        if (got == 0) break;
        done += got;
    }
    return done;
}

void TFileStream::Write(std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min(data.size() - done, kPiece));
        DWORD written = 0;
        // Zero bytes written counts as failure, or the loop would never end.
        if (!WriteFile(h_, data.data() + done, chunk, &written, nullptr) || written == 0)
            throw EWriteError("Stream write error");
        done += written;
    }
}

void TFileStream::Commit() {
    // When the flush fails, Close is skipped here and left to the destructor.
    if (!FlushFileBuffers(h_) || !Close()) throw EWriteError("Stream write error");
}

bool TFileStream::Close() {
    if (!Valid()) return true;
    const bool ok = CloseHandle(h_) != 0;
    // Makes a second Close, such as the destructor's, do nothing.
    h_ = INVALID_HANDLE_VALUE;
    return ok;
}

std::wstring CurrentDirectory() {
    // This size includes the NUL, the next one does not: 8, then 7 for a seven-letter path.
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(size, L'\0');
    size = GetCurrentDirectoryW(size, dir.data());
    dir.resize(size);
    return dir;
}
#endif
