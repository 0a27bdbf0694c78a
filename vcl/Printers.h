#pragma once
// The printer as a text device: open starts a print job, each written line
// becomes a printed line, close ends the job. The page layout (wrapping,
// page breaks, tabs, form feeds) is plain arithmetic over a table of
// character widths, so it runs and is tested without a printer; the Win32
// device only measures its font and draws what the layout hands it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SysUtils.h"

// The page as the text device sees it, in device pixels: the printable
// area, whose top left corner is the origin.
struct TPrintMetrics {
    int PageWidth = 0;
    int PageHeight = 0;
    int LineHeight = 1;
    // Tab stops lie this far apart (eight average character widths).
    int TabWidth = 8;
    // Advance of every Windows-1251 byte in the device's font.
    std::array<int, 256> CharWidths{};
};

// Where laid-out text goes: the printer's device context, or a recording.
class TPrintSurface {
public:
    virtual ~TPrintSurface() = default;
    virtual void BeginPage() = 0;
    virtual void EndPage() = 0;
    // A run of Windows-1251 characters with its first character at x, y
    // (the top of the line); advances[i] is the width given to text[i].
    virtual void DrawRun(int x, int y, std::string_view text, const std::vector<int>& advances) = 0;
};

// Lays text out line by line from the top left of the page. A line end
// (LF, CR or CR LF) starts a new line; a character that would cross the
// right edge goes to the start of the next line; a line that would cross
// the bottom goes to the top of a new page; a tab advances to the next
// multiple of TabWidth; a form feed (0x0C) starts a new page. A page is
// begun only when something is drawn on it, so text that exactly fills a
// page leaves no empty page behind, while two form feeds in a row do give
// an empty page, as asked.
class TTextLayout {
public:
    TTextLayout(const TPrintMetrics& metrics, TPrintSurface& surface);
    // Begins the first page: even a job with nothing written has one page.
    void Begin();
    void Write(std::string_view text);
    void WriteLine(std::string_view line);
    // Ends the last page.
    void End();
    // Pages begun so far.
    int Pages() const { return emitted_ + 1; }

private:
    void Flush();
    void NewLine();
    void NewPage();
    void SyncPage();
    void Put(unsigned char c);

    TPrintMetrics m_;
    TPrintSurface& surface_;
    int x_ = 0;
    int y_ = 0;
    int page_ = 0;         // the page the position is on
    int emitted_ = -1;     // the page begun on the surface
    bool freshByOverflow_ = false;  // at the top of a page a full page began
    bool pendingCR_ = false;
    // The run being collected: characters on one line, without gaps.
    std::string run_;
    std::vector<int> runAdvances_;
    int runX_ = 0;
};

// A line-oriented text device: what printing needs of the printer.
class TTextDevice {
public:
    virtual ~TTextDevice() = default;
    // Starts a print job.
    virtual void Open() = 0;
    virtual void WriteLine(std::string_view line) = 0;
    // Ends the job and hands it to the printer.
    virtual void Close() = 0;
    // Drops an open job; never throws.
    virtual void Abort() noexcept = 0;
};

#ifdef _WIN32
#include <windows.h>

// The printer chosen in the print dialog. An empty Device means the
// system's default printer.
struct TPrinterChoice {
    std::wstring Device;
    std::vector<uint8_t> DevMode;  // the printer's settings (DEVMODEW), may be empty
};

// The names of the printers the system knows. Asking for the list also
// brings the platform's list up to date with its print spooler (under Wine
// a printer of the spooler shows only after the list was asked for).
std::vector<std::wstring> PrinterNames();

// The printer text device. Each job goes to the printer with its copy count
// set to 1, whatever the printer's settings say: the program makes the
// copies itself, one job each.
class TPrinterText : public TTextDevice {
public:
    explicit TPrinterText(TPrinterChoice choice);
    ~TPrinterText() override;
    TPrinterText(const TPrinterText&) = delete;
    TPrinterText& operator=(const TPrinterText&) = delete;

    void Open() override;
    void WriteLine(std::string_view line) override;
    void Close() override;
    void Abort() noexcept override;

private:
    class TDCSurface;
    void Release() noexcept;

    TPrinterChoice choice_;
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    bool docStarted_ = false;
    std::unique_ptr<TDCSurface> surface_;
    std::optional<TTextLayout> layout_;
};

// The name of the system's default printer, or empty when none is defined.
std::wstring DefaultPrinterName();

#endif
