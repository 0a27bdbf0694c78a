#pragma once
// Printing the result pane: as many copies as the user asks for, each a
// print job of its own holding the pane's display lines in order. The
// printer's text device is the platform's (vcl/Printers).
#include <functional>
#include <string>

#include "vcl/Printers.h"

// Prints `copies` copies, each a job of its own: open, lines 0 to
// lineCount() - 1 (counted afresh for each copy), close. Nothing for 0 or
// fewer copies. An error aborts the job it interrupted, leaves the
// remaining copies unprinted and is raised again.
void PrintCopies(TTextDevice& device, int copies, const std::function<int()>& lineCount,
                 const std::function<std::string(int)>& line);

#ifdef _WIN32
// Prints the lines of a pane: `copies` jobs on the chosen printer.
void PrintPane(const TPrinterChoice& choice, int copies, const std::function<int()>& lineCount,
               const std::function<std::string(int)>& line);
#endif
