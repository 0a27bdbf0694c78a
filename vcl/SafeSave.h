#pragma once
// Writing over a user's file safely, for every part of the system that
// writes one: in place, the old text kept aside until the new one is whole.

// A file's old text kept aside while it is written anew is named by the
// file's own name, this, and six characters: a copy that a killed writer
// left is found by it.
inline constexpr char OldTextMark[] = ".kvarnis-old-";

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// Writes `text` (bytes as they are) to the file `fileName`. A new name gets
// a new file beside it that takes the name only when the whole text is
// written (where the file system gives files second names, one the platform
// deletes if the program ends before, so even a kill leaves nothing). An existing file is written in place, so it keeps its owner, its
// rights, its other names and the link it is reached by, and the user's
// right to write that file decides, whatever the folder allows; its old
// text is kept aside meanwhile (in the user's temporary folder, else beside
// it) and put back when writing fails. After any failure the old file is as
// it was and no temporary file is left. Errors: EFCreateError naming the
// file in full when it cannot be made or written (read-only, locked, not the
// user's to write, a folder, a device or a pipe), EWriteError when writing
// fails; where even putting the old text back fails, an EFileNameError that
// names the copy holding it.
void SaveTextToFile(const std::wstring& fileName, std::string_view text);

// The old texts that writers killed while writing left in `folder` (the
// user's temporary folder when empty), by their names (OldTextMark), in
// full, sorted: for the user to be told of, never deleted unasked.
std::vector<std::wstring> OldTextsLeftIn(const std::wstring& folder = {});

// Whether a new file can be made in `folder`: tried by making one there and
// deleting it again.
bool FolderTakesNewFiles(const std::wstring& folder);

#endif
