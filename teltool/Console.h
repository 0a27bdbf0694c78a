#pragma once
// What the tool needs of the system: its arguments as UTF-8 (from the wide
// command line on Windows), text out to a console, a pipe or a file, a file
// read whole, a file written beside its place and then put there, and the
// wait for a key when the tool has a console window of its own.
#include <string>
#include <string_view>
#include <vector>

namespace kvtel {

std::vector<std::string> Arguments(int argc, char** argv);

enum class TStream { Out, Err };
// UTF-8 text: as it is to a pipe or a file, through the console's wide
// output to a console.
void WriteText(TStream stream, std::string_view utf8);
// Bytes as they are (binary on Windows: CR LF stays CR LF); Windows-1251
// text shown as such on a console.
void WriteBytes(TStream stream, std::string_view cp1251);

// The file whole, followed by readable zero bytes (ReadSlack) past the
// returned size. Raises EInOutError.
std::string ReadWholeFile(const std::string& utf8Name, size_t& size);

// Writes bytes to a new file beside name, then puts it in name's place,
// keeping an existing file's rights. Raises EInOutError; name is then as it
// was. A name that is a link keeps the link (the file it leads to takes the
// bytes), and an existing file the user may not write is refused.
void WriteFileInPlace(const std::string& utf8Name, std::string_view bytes);

// The tool runs in a console window that closes with it (started by a
// double click or a file dropped on it): wait for a key first.
void WaitForKeyIfOwnConsole();

}  // namespace kvtel
