#include "SafeSave.h"

#ifdef _WIN32
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <optional>

#include "FileStream.h"
#include "SysUtils.h"
#include "Win1251.h"

namespace {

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

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/:") + 1); }

EFCreateError CreateError(const std::wstring& fileName) { return EFCreateError("Cannot create file ", fileName); }

std::wstring TempFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, path);
    return n > 0 && n <= MAX_PATH ? std::wstring(path, n) : std::wstring();
}

// Copies what is left to read of `from` into `to`.
void CopyRest(TFileStream& from, TFileStream& to) {
    std::string piece(size_t(1) << 20, '\0');
    while (const size_t got = from.Read(piece.data(), piece.size())) to.Write(std::string_view(piece.data(), got));
}

// A new file of a name of its own in `folder`, `stem` followed by six
// characters, made by `make(name)`, its name in `path`; not Valid when none
// can be made there.
template <class Make>
TFileStream CreateUniqueFile(const std::wstring& folder, const std::wstring& stem, Make make, std::wstring& path) {
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
    for (unsigned attempt = 0;; ++attempt) {
        wchar_t name[16];
        swprintf(name, 16, L"%06X", (GetTickCount() * 31 + GetCurrentProcessId() * 7 + attempt) & 0xFFFFFF);
        path = base + stem + name;
        TFileStream file = make(path);
        if (file.Valid() || attempt == 100) return file;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return file;
    }
}

// A copy of a file's old text, kept while the file is written anew, open to
// the user alone. It lies in the user's temporary folder, which no other
// user reads, or beside the file where that folder cannot take it.
class TOldText {
public:
    TOldText(TFileStream& target, const std::wstring& fileName) {
        const std::string security = UserOnlySecurity();
        for (const std::wstring& folder : {TempFolder(), FolderOf(fileName)}) {
            if (folder.empty()) continue;
            if (std::optional<TFileStream> copy = TryCopy(target, fileName, folder, security)) {
                copy_.emplace(std::move(*copy));
                return;
            }
        }
        throw CreateError(fileName);
    }
    TOldText(const TOldText&) = delete;
    TOldText& operator=(const TOldText&) = delete;
    ~TOldText() {
        if (copy_ && !keep_ && !copy_->Discard()) DeleteFileW(path_.c_str());
    }

    const std::wstring& Path() const { return path_; }

    // Writes the old text back into `target`; false when that fails too, and
    // then the copy stays where it is.
    bool PutBack(TFileStream& target) {
        try {
            copy_->Rewind();
            target.Rewind();
            CopyRest(*copy_, target);
            target.Truncate();
            target.Commit();
            return true;
        } catch (const Exception&) {
            keep_ = true;
            copy_->Close();
            return false;
        }
    }

private:
    std::optional<TFileStream> TryCopy(TFileStream& target, const std::wstring& fileName, const std::wstring& folder,
                                       const std::string& security) {
        std::wstring path;
        TFileStream copy = CreateUniqueFile(
            folder, NameOf(fileName) + Win1251ToWide(OldTextMark),
            [&security](const std::wstring& name) { return TFileStream::CreateNew(name, security); }, path);
        if (!copy.Valid()) return std::nullopt;
        try {
            target.Rewind();
            CopyRest(target, copy);
            copy.Flush();
        } catch (const Exception&) {
            if (!copy.Discard()) DeleteFileW(path.c_str());
            return std::nullopt;
        }
        path_ = path;
        return copy;
    }

    std::optional<TFileStream> copy_;
    std::wstring path_;
    bool keep_ = false;
};

// A link that leads to no file is refused: a file moved to its name would
// take the link's place, and the file it names would never be written.
EFCreateError LinkToNothingError(const std::wstring& fileName) {
    return EFCreateError("Cannot create file ", fileName + L" (a link to a file that does not exist)");
}

// Under Wine such a link shows no file and no entry of its folder, yet its
// name is taken (a pipe or a device shows an entry).
bool IsLinkToNothing(const std::wstring& fileName) {
    const HANDLE h = CreateFileW(fileName.c_str(), DELETE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) ||
        GetFileAttributesW(fileName.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    WIN32_FIND_DATAW found;
    const HANDLE entry = FindFirstFileW(fileName.c_str(), &found);
    if (entry == INVALID_HANDLE_VALUE) return true;
    FindClose(entry);
    return false;
}

// A new name, where the file system gives a file a second name: the text
// goes into a file beside it that the platform deletes however the program
// ends, and the name is given to that file only when the whole text is in
// it, so a save killed meanwhile leaves nothing. True when saved, false when
// a file of that name has come in the meantime, nothing when this file
// system cannot (a FAT disk, some network shares).
std::optional<bool> SaveAsLinkedNewFile(const std::wstring& fileName, std::string_view text) {
    std::wstring path;
    TFileStream file = CreateUniqueFile(FolderOf(fileName), L"kv", TFileStream::CreateTransient, path);
    if (!file.Valid()) return std::nullopt;
    file.Write(text);
    file.Flush();
    if (IsLinkToNothing(fileName)) throw LinkToNothingError(fileName);
    if (!TFileStream::LinkAs(path, fileName)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
        return std::nullopt;
    }
    // The name outlives the first one on every disk that takes second
    // names; where one would take the text with it, the text is written
    // again the other way.
    file.Close();
    WIN32_FILE_ATTRIBUTE_DATA saved;
    if (GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &saved) &&
        ((uint64_t(saved.nFileSizeHigh) << 32) | saved.nFileSizeLow) == text.size())
        return true;
    return std::nullopt;
}

// A new name elsewhere: the text goes into a file of its own beside it,
// which takes the name when it is whole (a save killed meanwhile leaves that
// file, kvXXXX.tmp). False when a file of that name has come in the
// meantime (nothing is then written).
bool SaveAsNewFile(const std::wstring& fileName, std::string_view text) {
    if (const std::optional<bool> linked = SaveAsLinkedNewFile(fileName, text)) return *linked;
    wchar_t temp[MAX_PATH + 16] = {};
    const std::wstring folder = FolderOf(fileName);
    if (folder.size() > MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"kv", 0, temp))
        throw CreateError(fileName);
    bool placed = false;
    try {
        {
            TFileStream file = TFileStream::Rewrite(temp);
            if (!file.Valid()) throw CreateError(fileName);
            file.Write(text);
            file.Commit();
        }
        if (IsLinkToNothing(fileName)) throw LinkToNothingError(fileName);
        if (!MoveFileExW(temp, fileName.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
                DeleteFileW(temp);
                return false;
            }
            throw CreateError(fileName);
        }
        placed = true;
    } catch (...) {
        if (!placed) DeleteFileW(temp);
        throw;
    }
    return true;
}

// An existing file is written in place, so that it stays the file it was:
// its owner, its rights, its other names and the link it is reached by. The
// old text is kept aside first and put back when writing fails.
void SaveOverFile(const std::wstring& fileName, DWORD attributes, std::string_view text) {
    TFileStream target = TFileStream::OpenReadWrite(fileName);
    // Windows shows a link that leads nowhere as a file of its own.
    if (!target.Valid() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
        throw LinkToNothingError(fileName);
    if (!target.Valid() || !target.IsDiskFile()) throw CreateError(fileName);
    TOldText old(target, fileName);
    try {
        target.Rewind();
        target.Write(text);
        target.Truncate();
        target.Commit();
    } catch (const EWriteError&) {
        if (!old.PutBack(target))
            throw EFileNameError("Stream write error; the old text is kept in ", old.Path());
        throw;
    }
}

}  // namespace

void SaveTextToFile(const std::wstring& fileName, std::string_view text) {
    // A folder can never take a file's text; a read-only file is refused
    // whoever may write it.
    const DWORD attributes = GetFileAttributesW(fileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw CreateError(fileName);
    // A name that shows no attributes may still be taken (under Wine a
    // device or a pipe shows none); moving a new file there then fails.
    if (attributes == INVALID_FILE_ATTRIBUTES && SaveAsNewFile(fileName, text)) return;
    SaveOverFile(fileName, attributes, text);
}

std::vector<std::wstring> OldTextsLeftIn(const std::wstring& folder) {
    std::wstring base = folder.empty() ? TempFolder() : folder;
    std::vector<std::wstring> found;
    if (base.empty()) return found;
    if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
    const std::wstring mark = Win1251ToWide(OldTextMark);
    WIN32_FIND_DATAW entry;
    const HANDLE h = FindFirstFileW((base + L"*" + mark + L"*").c_str(), &entry);
    if (h == INVALID_HANDLE_VALUE) return found;
    do {
        const std::wstring name = entry.cFileName;
        const size_t at = name.find(mark);
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && at != std::wstring::npos && at > 0 &&
            name.size() == at + mark.size() + 6)
            found.push_back(base + name);
    } while (FindNextFileW(h, &entry));
    FindClose(h);
    std::sort(found.begin(), found.end());
    return found;
}

bool FolderTakesNewFiles(const std::wstring& folder) {
    // Not GetTempFileNameW: Wine's reports a name it could not create.
    std::wstring probe;
    TFileStream file = CreateUniqueFile(
        folder, L"kv", [](const std::wstring& name) { return TFileStream::CreateNew(name, {}); }, probe);
    if (!file.Valid()) return false;
    if (!file.Discard()) DeleteFileW(probe.c_str());
    return true;
}

#endif
