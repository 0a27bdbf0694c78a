#pragma once
// What the tool needs of the system: its arguments as UTF-8 (from the wide
// command line on Windows), text out to a console, a pipe or a file, a file
// read whole, a file written as the program saves one, and the wait for a
// key when the tool has a console window of its own.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../common/Exceptions.h"
#include "FileLayer.h"
#include "vcl/SafeSave.h"

namespace kvtel {

std::vector<std::string> Arguments(int argc, char** argv);

enum class TStream { Out, Err };
// UTF-8 text: as it is to a pipe or a file, through the console's wide
// output to a console.
void WriteText(TStream stream, std::string_view utf8);
// Bytes as they are (binary on Windows: CR LF stays CR LF); Windows-1251
// text shown as such on a console.
void WriteBytes(TStream stream, std::string_view cp1251);

// A file the tool will not read or write, and why (UTF-8): a folder, a
// device, a pipe, the input itself, a link planted by another user.
class EFileRefused : public Exception {
public:
    using Exception::Exception;
};

// Opens an input for reading: a plain file only (a device never ends, a
// pipe may never be written to). Raises EFileRefused or EInOutError.
std::unique_ptr<kvdir::TByteSource> OpenInput(const std::string& utf8Name);

// The file whole, in a buffer of its size followed by readable zero bytes
// (ReadSlack) past the returned size. Raises EFileRefused, EInOutError.
std::string ReadWholeFile(const std::string& utf8Name, size_t& size);

// How every file the tool makes is written (import --out and the like), the
// way the program saves its pane. An existing file is written in place, so
// it keeps its owner, group, rights, other names and the link it is reached
// by, and the user's right to write that file decides; its old text is kept
// aside meanwhile in a file only the user may read (named as
// vcl/SafeSave's OldTextMark says, beside it, else in the temporary folder) and put back when writing fails. Any
// such copy that a run killed while writing left beside a file the tool
// opens is named on standard error, never deleted: only the user knows
// whether it is still wanted. A new
// name gets a file of the user's default rights that takes the name only
// when whole; a link that leads nowhere makes its target so. Refused with
// EFileRefused: a folder, a device, a pipe, a stream of the process
// (/dev/stdout), a link that another user put in a folder others may write,
// and, when notThisFile names a file, that very file by any name. Raises
// EInOutError where the system fails; the file is then as it was and
// nothing is left beside it.
void WriteOutFile(const std::string& utf8Name, std::string_view bytes, const std::string& notThisFile = {});

// What a file error (EFileRefused, EInOutError) is about, in the keeper's
// words (a folder, a missing file, no right to read or to write it), with
// the runtime's text.
std::string FileErrorText(const Exception& e, bool writing);

// The tool runs in a console window that closes with it (started by a
// double click or a file dropped on it): wait for a key first.
void WaitForKeyIfOwnConsole();

}  // namespace kvtel
