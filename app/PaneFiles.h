#pragma once
// The program's files of the result pane: its text saved safely, and the
// reference texts (help, dialling codes, FidoNet zones) read into it. The
// platform's file calls are vcl/FileStream's.
#include <cstddef>
#include <string>
#include <string_view>

#include "vcl/MemoModel.h"
#include "vcl/SysUtils.h"

// The largest text the result pane holds, in bytes.
size_t PaneCapacity();

#ifdef _WIN32
#include <windows.h>

#include "vcl/SafeSave.h"

// The folder the program started in, where its reference texts are; taken
// once, before anything can move the current directory.
std::wstring StartFolder();

// Tells the user, in one message, of each old text that a save killed
// while writing left (in the user's temporary folder or in `startFolder`):
// where it is and what to do with it. Deletes none.
void TellOfOldTextsLeft(const std::wstring& startFolder = StartFolder());

// The user's Documents folder, empty where the system names none.
std::wstring DocumentsFolder();

// Where the first Save of a run opens: the user's Documents when
// `startFolder` (the folder the program started in) refuses new files, as a
// folder of the program's own that only an administrator may change does;
// empty (the platform's choice) otherwise.
std::wstring FirstSaveFolder(const std::wstring& startFolder);

// Reads the reference text `bareName` (Windows-1251 bytes) from `folder`,
// sharing reading with other programs but not writing, and returns it with
// its line breaks made CR LF. A file whose text cannot fit in `capacity`
// bytes is refused before it is read. Errors: EFOpenError naming the bare
// name (missing, a folder, locked by a writer), EOutOfCapacity, EReadError.
std::string ReadReferenceText(const std::wstring& folder, const std::string& bareName,
                              size_t capacity = PaneCapacity());

// Shows the reference text `bareName` ("help.txt", "code.txt", "FIDO.txt")
// from `folder` in the pane: when the pane shows that very text already it
// is left as it is (caret and scroll position included), else the text
// replaces the pane's and the caret goes to its start. On an error the pane
// keeps what it showed.
void ShowReferenceText(TMemoStrings& pane, const std::string& bareName, const std::wstring& folder = StartFolder());

#endif
