#include "FileUtil.h"

#include "MemoModel.h"

size_t PaneCapacity() { return TMemoModel::Capacity; }

#ifdef _WIN32
#include <algorithm>

#include "Win1251.h"

namespace {

std::wstring CurrentDirectory() {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(size, L'\0');
    size = GetCurrentDirectoryW(size, dir.data());
    dir.resize(size);
    return dir;
}

// Taken while the program starts, before any dialog runs.
const std::wstring& StartFolderRef() {
    static const std::wstring folder = CurrentDirectory();
    return folder;
}
[[maybe_unused]] const std::wstring& kTakenAtStart = StartFolderRef();

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        // "C:name" lies in C:'s current folder; a bare name in ours.
        if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
        return L".";
    }
    if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string CreateErrorText(const std::wstring& fileName) {
    return "Cannot create file " + WideToWin1251(fileName);
}

class THandle {
public:
    explicit THandle(HANDLE h) : h_(h) {}
    ~THandle() { Close(); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    bool Close() {
        if (!Valid()) return true;
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

}  // namespace

std::wstring StartFolder() { return StartFolderRef(); }

void SaveTextToFile(const std::wstring& fileName, std::string_view text) {
    // A name that is a folder can never be replaced by a file.
    const DWORD targetAttributes = GetFileAttributesW(fileName.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
        if (targetAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            throw EFCreateError(CreateErrorText(fileName));
    }

    // The new text goes into a file of its own beside the target, so the old
    // file stays whole until the new one is complete.
    wchar_t temp[MAX_PATH + 16] = {};
    const std::wstring folder = FolderOf(fileName);
    if (folder.size() > MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"kv", 0, temp))
        throw EFCreateError(CreateErrorText(fileName));

    bool placed = false;
    try {
        THandle file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) throw EFCreateError(CreateErrorText(fileName));
        size_t done = 0;
        while (done < text.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 20));
            DWORD written = 0;
            if (!WriteFile(file.Get(), text.data() + done, chunk, &written, nullptr) || written == 0)
                throw EWriteError("Stream write error");
            done += written;
        }
        // A full disk may only show when the data reaches it.
        if (!FlushFileBuffers(file.Get()) || !file.Close()) throw EWriteError("Stream write error");

        if (!MoveFileExW(temp, fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw EFCreateError(CreateErrorText(fileName));
        placed = true;
    } catch (...) {
        if (!placed) DeleteFileW(temp);
        throw;
    }
}

std::string ReadReferenceText(const std::wstring& folder, const std::string& bareName, size_t capacity) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += Win1251ToWide(bareName);

    const std::string openError = "Cannot open file " + bareName;
    THandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) throw EFOpenError(openError);
    // Only plain files: a device or pipe of that name has no text to show.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) throw EFOpenError(openError);

    // Checked before anything is read, so a huge file is turned away at once.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) throw EFOpenError(openError);
    if (static_cast<unsigned long long>(size.QuadPart) > capacity)
        throw EOutOfCapacity("Text exceeds memo capacity");

    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!ReadFile(file.Get(), bytes.data() + done, chunk, &got, nullptr))
            throw EReadError("Stream read error");
        if (got == 0) break;  // the file shrank meanwhile
        done += got;
    }
    bytes.resize(done);

    std::string text = NormalizeLineBreaks(bytes);
    // Line breaks made CR LF can still push a text that fitted over the edge.
    if (text.size() > capacity) throw EOutOfCapacity("Text exceeds memo capacity");
    return text;
}

void ShowReferenceText(TMemoStrings& pane, const std::string& bareName, const std::wstring& folder) {
    std::string text = ReadReferenceText(folder, bareName, PaneCapacity());
    if (text != pane.Text()) pane.SetText(text);
}

#endif
