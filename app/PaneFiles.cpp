#include "PaneFiles.h"

#include "vcl/MemoModel.h"

size_t PaneCapacity() { return TMemoModel::Capacity; }

#ifdef _WIN32
#include <optional>

#include "vcl/FileStream.h"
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

}  // namespace

std::wstring StartFolder() { return StartFolderRef(); }

void SaveTextToFile(const std::wstring& fileName, std::string_view text) {
    // A name that is a folder can never be replaced by a file.
    const DWORD targetAttributes = GetFileAttributesW(fileName.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
        if (targetAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            throw CreateError(fileName);
    }

    // The new text goes into a file of its own beside the target, so the old
    // file stays whole until the new one is complete.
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
        if (!MoveFileExW(temp, fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw CreateError(fileName);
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
