#include "PaneFiles.h"

#include "vcl/MemoModel.h"

size_t PaneCapacity() { return TMemoModel::Capacity; }

#ifdef _WIN32
#include <cwchar>
#include <optional>

#include <shlobj.h>

#include "vcl/FileStream.h"
#include "vcl/SystemLibrary.h"
#include "vcl/Win1251.h"

namespace {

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

// A new file of a name of its own in `folder` (in the pattern of the
// platform's temporary files), its name in `path`; not Valid when none can
// be made there.
TFileStream CreateUniqueFile(const std::wstring& folder, const std::string& security, std::wstring& path) {
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
    for (unsigned attempt = 0;; ++attempt) {
        wchar_t name[16];
        swprintf(name, 16, L"kv%04X.tmp", (GetTickCount() + GetCurrentProcessId() * 7 + attempt) & 0xFFFF);
        path = base + name;
        TFileStream file = TFileStream::CreateNew(path, security);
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
            if (std::optional<TFileStream> copy = TryCopy(target, folder, security)) {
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
    std::optional<TFileStream> TryCopy(TFileStream& target, const std::wstring& folder, const std::string& security) {
        std::wstring path;
        TFileStream copy = CreateUniqueFile(folder, security, path);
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

// A new name: the text goes into a file of its own beside it, which takes
// the name when it is whole. False when a file of that name has come in the
// meantime (nothing is then written).
bool SaveAsNewFile(const std::wstring& fileName, std::string_view text) {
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
void SaveOverFile(const std::wstring& fileName, std::string_view text) {
    TFileStream target = TFileStream::OpenReadWrite(fileName);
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

std::wstring StartFolder() { return StartFolderRef(); }

void SaveTextToFile(const std::wstring& fileName, std::string_view text) {
    // A folder can never take a file's text; a read-only file is refused
    // whoever may write it.
    const DWORD attributes = GetFileAttributesW(fileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw CreateError(fileName);
    // A name that shows no attributes may still be taken (under Wine a
    // device or a pipe shows none); moving a new file there then fails.
    if (attributes == INVALID_FILE_ATTRIBUTES && SaveAsNewFile(fileName, text)) return;
    SaveOverFile(fileName, text);
}

bool FolderTakesNewFiles(const std::wstring& folder) {
    // Not GetTempFileNameW: Wine's reports a name it could not create.
    std::wstring probe;
    TFileStream file = CreateUniqueFile(folder, {}, probe);
    if (!file.Valid()) return false;
    if (!file.Discard()) DeleteFileW(probe.c_str());
    return true;
}

std::wstring DocumentsFolder() {
    // FOLDERID_Documents
    const GUID documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
    try {
        PWSTR path = nullptr;
        const HRESULT found = KV_SYSTEM_FUNCTION(L"shell32.dll", SHGetKnownFolderPath)(documents, 0, nullptr, &path);
        std::wstring folder = SUCCEEDED(found) && path ? path : L"";
        KV_SYSTEM_FUNCTION(L"ole32.dll", CoTaskMemFree)(path);
        return folder;
    } catch (const ESystemLibrary&) {
        return {};
    }
}

std::wstring FirstSaveFolder(const std::wstring& startFolder) {
    if (FolderTakesNewFiles(startFolder)) return {};
    return DocumentsFolder();
}

std::string ReadReferenceText(const std::wstring& folder, const std::string& bareName, size_t capacity) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += Win1251ToWide(bareName);

    const std::string openError = "Cannot open file " + bareName;
    TFileStream file = TFileStream::OpenRead(path);
    if (!file.Valid()) throw EFOpenError(openError);
    // Only plain files: a device or pipe of that name has no text to show.
    if (!file.IsDiskFile()) throw EFOpenError(openError);

    // Checked before anything is read, so a huge file is turned away at once.
    const std::optional<uint64_t> size = file.Size();
    if (!size) throw EFOpenError(openError);
    if (*size > capacity) throw EOutOfCapacity("Text exceeds memo capacity");

    std::string bytes(static_cast<size_t>(*size), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));  // shorter if the file shrank meanwhile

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
