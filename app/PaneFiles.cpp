#include "PaneFiles.h"

#include "vcl/MemoModel.h"

size_t PaneCapacity() { return TMemoModel::Capacity; }

#ifdef _WIN32
#include <optional>
#include <vector>

#include <shlobj.h>

#include "vcl/Dialogs.h"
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

void TellOfOldTextsLeft(const std::wstring& startFolder) {
    std::vector<std::wstring> copies = OldTextsLeftIn();
    for (std::wstring& c : OldTextsLeftIn(startFolder)) copies.push_back(std::move(c));
    if (copies.empty()) return;
    // «Сохранение файла было прервано. Прежний текст файла сохранён в
    // копии: … Если файл испорчен, верните этот текст на его место; иначе
    // удалите копию.»
    std::string text = "\xD1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE5 \xF4\xE0\xE9\xEB\xE0 \xE1\xFB\xEB\xEE \xEF\xF0\xE5\xF0\xE2\xE0\xED\xEE. \xCF\xF0\xE5\xE6\xED\xE8\xE9 \xF2\xE5\xEA\xF1\xF2 \xF4\xE0\xE9\xEB\xE0 \xF1\xEE\xF5\xF0\xE0\xED\xB8\xED \xE2 \xEA\xEE\xEF\xE8\xE8:\r\n";
    for (const std::wstring& c : copies) text += WideToWin1251(c) + "\r\n";
    ShowMessage(text + "\xC5\xF1\xEB\xE8 \xF4\xE0\xE9\xEB \xE8\xF1\xEF\xEE\xF0\xF7\xE5\xED, \xE2\xE5\xF0\xED\xE8\xF2\xE5 \xFD\xF2\xEE\xF2 \xF2\xE5\xEA\xF1\xF2 \xED\xE0 \xE5\xE3\xEE \xEC\xE5\xF1\xF2\xEE; \xE8\xED\xE0\xF7\xE5 \xF3\xE4\xE0\xEB\xE8\xF2\xE5 \xEA\xEE\xEF\xE8\xFE.");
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
