/*
 * Turns a line-count callback and a line callback into a run of separate print jobs, opening and
 * closing the device once per copy.
 */
#include "PanePrinting.h"

void PrintCopies(TTextDevice& device, int copies, const std::function<int()>& lineCount,
                 const std::function<std::string(int)>& line) {
    for (int copy = 0; copy < copies; ++copy) {
        try {
            device.Open();
            const int count = lineCount();
            for (int i = 0; i < count; ++i) device.WriteLine(line(i));
            device.Close();
        } catch (...) {
            // Reached for errors from Open and from either callback too, not just from writing.
            device.Abort();
            throw;
        }
    }
}

#ifdef _WIN32
void PrintPane(const TPrinterChoice& choice, int copies, const std::function<int()>& lineCount,
               const std::function<std::string(int)>& line) {
    TPrinterText printer(choice);
    PrintCopies(printer, copies, lineCount, line);
}
#endif
