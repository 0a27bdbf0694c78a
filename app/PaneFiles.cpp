#include "PaneFiles.h"

#include "vcl/MemoModel.h"

size_t PaneCapacity() { return TMemoModel::Capacity; }

#ifdef _WIN32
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

}  // namespace

std::wstring StartFolder() { return StartFolderRef(); }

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
