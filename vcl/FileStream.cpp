#include "FileStream.h"

#ifdef _WIN32
#include <sddl.h>

#include <algorithm>

#include "SysUtils.h"
#include "SystemLibrary.h"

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

TFileStream TFileStream::OpenReadWrite(const std::wstring& path) {
    return TFileStream(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

TFileStream TFileStream::CreateNew(const std::wstring& path, const std::string& security) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    std::string descriptor = security;  // the call may not write it, but takes it unconst
    if (!descriptor.empty()) attributes.lpSecurityDescriptor = descriptor.data();
    // DELETE as its maker: the rights it is given may not grant it.
    return TFileStream(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, &attributes, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

TFileStream TFileStream::CreateTransient(const std::wstring& path) {
    // Others may open it only as a second name is given to it.
    return TFileStream(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

bool TFileStream::LinkAs(const std::wstring& path, const std::wstring& name) {
    return CreateHardLinkW(name.c_str(), path.c_str(), nullptr) != 0;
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

void TFileStream::Rewind() {
    if (!SetFilePointerEx(h_, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) throw EWriteError("Stream write error");
}

void TFileStream::Truncate() {
    if (!SetEndOfFile(h_)) throw EWriteError("Stream write error");
}

void TFileStream::Flush() {
    if (!FlushFileBuffers(h_)) throw EWriteError("Stream write error");
}

void TFileStream::Commit() {
    Flush();
    if (!Close()) throw EWriteError("Stream write error");
}

bool TFileStream::Close() {
    if (!Valid()) return true;
    const bool ok = CloseHandle(h_) != 0;
    // Makes a second Close, such as the destructor's, do nothing.
    h_ = INVALID_HANDLE_VALUE;
    return ok;
}

bool TFileStream::Discard() {
    if (!Valid()) return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool marked = SetFileInformationByHandle(h_, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    return Close() && marked;
}

std::string UserOnlySecurity() {
    const wchar_t advapi[] = L"advapi32.dll";
    try {
        HANDLE token = nullptr;
        if (!KV_SYSTEM_FUNCTION(advapi, OpenProcessToken)(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
        alignas(TOKEN_USER) unsigned char user[256];
        DWORD size = 0;
        const bool known = KV_SYSTEM_FUNCTION(advapi, GetTokenInformation)(token, TokenUser, user, sizeof user, &size);
        CloseHandle(token);
        LPWSTR sid = nullptr;
        if (!known || !KV_SYSTEM_FUNCTION(advapi, ConvertSidToStringSidW)(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid))
            return {};
        // Full access for that user, nothing inherited from the folder.
        const std::wstring rules = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
        LocalFree(sid);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ULONG length = 0;
        if (!KV_SYSTEM_FUNCTION(advapi, ConvertStringSecurityDescriptorToSecurityDescriptorW)(
                rules.c_str(), SDDL_REVISION_1, &descriptor, &length))
            return {};
        std::string bytes(static_cast<const char*>(descriptor), length);
        LocalFree(descriptor);
        return bytes;
    } catch (const ESystemLibrary&) {
        return {};
    }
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
