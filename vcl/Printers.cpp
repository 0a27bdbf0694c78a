/*
 * Lays text out on pages by plain arithmetic and, on Windows, prints the result as a GDI job.
 * TPrinterText::Open checks the printer, creates its device context, measures the font into a
 * TPrintMetrics and begins the layout. WriteLine feeds bytes to TTextLayout, which gathers them
 * into runs and calls the surface to begin pages, draw and end pages. The layout's position may
 * run ahead of the page begun on the surface, which catches up when a run is drawn. Open has to
 * come before WriteLine and Close; Abort also works with no job open, and a failing Open calls it.
 */
#include "Printers.h"

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------- layout

TTextLayout::TTextLayout(const TPrintMetrics& metrics, TPrintSurface& surface)
    : m_(metrics), surface_(surface) {
    // A line height of 0 would never move down the page, and a tab width of 0 would divide by zero
    // in Put.
    if (m_.LineHeight < 1) m_.LineHeight = 1;
    if (m_.TabWidth < 1) m_.TabWidth = 1;
}

// With emitted_ at -1 and page_ at 0, the closing SyncPage begins page 0 at once.
void TTextLayout::Begin() {
    x_ = y_ = 0;
    page_ = 0;
    emitted_ = -1;
    freshByOverflow_ = false;
    pendingCR_ = false;
    run_.clear();
    runAdvances_.clear();
    SyncPage();
}

void TTextLayout::SyncPage() {
    // Pages skipped by form feeds are begun and ended empty, in order.
    while (emitted_ < page_) {
        // There is no page to end while emitted_ is -1. With emitted_ at 0 and page_ at 2 the loop
        // ends page 0, begins and ends page 1 empty, then begins page 2.
        if (emitted_ >= 0) surface_.EndPage();
        surface_.BeginPage();
        ++emitted_;
    }
}

// Draws the run at the current y_ and page_, so callers flush before they change either or leave a
// gap in x_. After Begin this is the only place that begins pages, and it returns early when there
// is nothing to draw.
void TTextLayout::Flush() {
    if (run_.empty()) return;
    SyncPage();
    surface_.DrawRun(runX_, y_, run_, runAdvances_);
    run_.clear();
    runAdvances_.clear();
}

void TTextLayout::NewLine() {
    Flush();
    x_ = 0;
    y_ += m_.LineHeight;
    // The whole next line has to fit. With a page height of 100 and lines of 20, y_ = 80 still
    // fits, while y_ = 100 goes to the next page.
    if (y_ + m_.LineHeight > m_.PageHeight) {
        ++page_;
        y_ = 0;
        freshByOverflow_ = true;
    } else {
        freshByOverflow_ = false;
    }
}

void TTextLayout::NewPage() {
    Flush();
    // A page that a full page has just begun is the new page already.
    if (!freshByOverflow_) ++page_;
    x_ = y_ = 0;
    // Cleared so that a second form feed counts a page of its own.
    freshByOverflow_ = false;
}

void TTextLayout::Put(unsigned char c) {
    // The flag outlives a call, so a CR that ends one Write and an LF that starts the next are
    // still one line end.
    if (pendingCR_) {
        pendingCR_ = false;
        if (c == '\n') return;  // CR LF is one line end
    }
    switch (c) {
    case '\r':
        NewLine();
        pendingCR_ = true;
        return;
    case '\n':
        NewLine();
        return;
    case '\f':
        NewPage();
        return;
    case '\t': {
        Flush();
        // The next stop lies strictly to the right: with stops 40 apart, x_ = 10 goes to 40 and x_
        // = 40 goes to 80.
        const int next = (x_ / m_.TabWidth + 1) * m_.TabWidth;
        // A tab that wraps is used up by the line break. At the left edge it moves on even past
        // the page width, since a new line would bring it no nearer.
        if (x_ > 0 && next > m_.PageWidth)
            NewLine();
        else
            x_ = next;
        // A tab counts as content, so a form feed after it goes on to another page.
        freshByOverflow_ = false;
        return;
    }
    default:
        break;
    }
    const int w = m_.CharWidths[c];
    // A character that ends exactly at the right edge stays. One wider than the whole page is
    // still placed when x_ is 0, as wrapping would only leave a blank line.
    if (x_ > 0 && x_ + w > m_.PageWidth) NewLine();
    // Read after the possible wrap, which has flushed the old run and set x_ to 0.
    if (run_.empty()) runX_ = x_;
    run_.push_back(static_cast<char>(c));
    runAdvances_.push_back(w);
    x_ += w;
    freshByOverflow_ = false;
}

// Every LF breaks the line here, unlike in WriteLine.
void TTextLayout::Write(std::string_view text) {
    for (char c : text) Put(static_cast<unsigned char>(c));
}

void TTextLayout::WriteLine(std::string_view line) {
    // A line is printed as one line: a lone LF in it (a character of a
    // directory line) prints as a blank; a CR or CR LF still breaks.
    for (size_t i = 0; i < line.size(); ++i) {
        const bool loneLf = line[i] == '\n' && (i == 0 || line[i - 1] != '\r');
        Put(loneLf ? ' ' : static_cast<unsigned char>(line[i]));
    }
    // If the line itself ended with CR, Put swallows this LF and no blank line follows.
    Put('\n');
}

// Pages that page_ has reached without drawing are not begun here, so a trailing form feed leaves
// no empty page.
void TTextLayout::End() {
    Flush();
    pendingCR_ = false;
    if (emitted_ >= 0) surface_.EndPage();
}

// ----------------------------------------------------------------- Win32

#ifdef _WIN32
#include <winspool.h>

#include "SystemLibrary.h"
#include "Win1251.h"

namespace {

const wchar_t kSpooler[] = L"winspool.drv";

// The spooler's functions, loaded with it on first use.
#define KV_SPOOLER(name) KV_SYSTEM_FUNCTION(kSpooler, name)

const wchar_t kJobTitle[] = L"\u041a\u0432\u0430\u0440\u043d\u0438\u0441";  // the application title

// The settings the printer has now, as the spooler hands them out.
std::vector<uint8_t> CurrentDevMode(const std::wstring& device) {
    std::vector<uint8_t> result;
    HANDLE printer = nullptr;
    if (!KV_SPOOLER(OpenPrinterW)(const_cast<wchar_t*>(device.c_str()), &printer, nullptr)) return result;
    // Called with mode 0 it returns the size needed, which can exceed DEVMODEW because the driver
    // keeps private data behind it.
    const LONG size = KV_SPOOLER(DocumentPropertiesW)(nullptr, printer, const_cast<wchar_t*>(device.c_str()),
                                          nullptr, nullptr, 0);
    if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
        result.resize(size);
        if (KV_SPOOLER(DocumentPropertiesW)(nullptr, printer, const_cast<wchar_t*>(device.c_str()),
                                reinterpret_cast<DEVMODEW*>(result.data()), nullptr,
                                DM_OUT_BUFFER) != IDOK)
            result.clear();
    }
    KV_SPOOLER(ClosePrinter)(printer);
    return result;
}

// Whether the system knows a printer of that name.
bool PrinterExists(const std::wstring& device) {
    for (const std::wstring& name : PrinterNames())
        if (_wcsicmp(name.c_str(), device.c_str()) == 0) return true;
    return false;
}

}  // namespace

std::vector<std::wstring> PrinterNames() {
    std::vector<std::wstring> names;
    DWORD need = 0, count = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    // The first call has no buffer and only reports the bytes needed; 0 means there are no
    // printers.
    KV_SPOOLER(EnumPrintersW)(flags, nullptr, 2, nullptr, 0, &need, &count);
    if (need == 0) return names;
    std::vector<BYTE> buffer(need);
    if (!KV_SPOOLER(EnumPrintersW)(flags, nullptr, 2, buffer.data(), need, &need, &count)) return names;
    // The name pointers lead into buffer, so the names are copied out before it goes.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (info[i].pPrinterName) names.emplace_back(info[i].pPrinterName);
    return names;
}

std::wstring DefaultPrinterName() {
    DWORD size = 0;
    KV_SPOOLER(GetDefaultPrinterW)(nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!KV_SPOOLER(GetDefaultPrinterW)(name.data(), &size)) return {};
    // The reported size counts the terminating null, which is cut off here.
    name.resize(wcsnlen(name.c_str(), name.size()));
    return name;
}

// Draws the layout's runs with the advances it computed, so what is printed
// is placed exactly as laid out.
class TPrinterText::TDCSurface : public TPrintSurface {
public:
    explicit TDCSurface(HDC dc) : dc_(dc) {}
    void BeginPage() override {
        if (StartPage(dc_) <= 0) throw EPrinter("Printing failed");
    }
    void EndPage() override {
        // The :: selects the GDI function; the plain name would find this method.
        if (::EndPage(dc_) <= 0) throw EPrinter("Printing failed");
    }
    void DrawRun(int x, int y, std::string_view text, const std::vector<int>& advances) override {
        // ExtTextOutW takes one advance per wide character, so the conversion has to yield one for
        // each byte.
        const std::wstring wide = Win1251ToWide(text);
        std::vector<INT> dx(advances.begin(), advances.end());
        if (!ExtTextOutW(dc_, x, y, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), dx.data()))
            throw EPrinter("Printing failed");
    }

private:
    HDC dc_;
};

TPrinterText::TPrinterText(TPrinterChoice choice) : choice_(std::move(choice)) {}

// A job still open at destruction is dropped, not printed.
TPrinterText::~TPrinterText() { Abort(); }

void TPrinterText::Open() {
    if (dc_) throw EPrinter("Printing in progress");
    std::wstring device = choice_.Device.empty() ? DefaultPrinterName() : choice_.Device;
    if (device.empty()) throw EPrinter("There is no default printer currently selected");
    if (!PrinterExists(device)) throw EPrinter("Printer selected is not valid");

    std::vector<uint8_t> devMode = choice_.DevMode;
    if (devMode.size() < sizeof(DEVMODEW)) devMode = CurrentDevMode(device);
    if (devMode.size() < sizeof(DEVMODEW)) throw EPrinter("Printer selected is not valid");
    // Points into devMode, which has to outlive the CreateDCW call.
    auto* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
    // The copies are made here, one job each; the printer must not repeat them.
    dm->dmFields |= DM_COPIES;
    dm->dmCopies = 1;

    try {
        dc_ = CreateDCW(L"WINSPOOL", device.c_str(), nullptr, dm);
        if (!dc_) throw EPrinter("Printer selected is not valid");

        // The device's default font: 8-point "MS Sans Serif".
        font_ = CreateFontW(-MulDiv(8, GetDeviceCaps(dc_, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                            FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
        if (!font_) throw EPrinter("Printer selected is not valid");
        // The old font is kept because Release must select it back before it deletes font_.
        oldFont_ = SelectObject(dc_, font_);
        SetBkMode(dc_, TRANSPARENT);
        // The layout's y is the top of a line, and each run is placed by its own x and y, not by a
        // moving current position.
        SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);

        TEXTMETRICW tm{};
        GetTextMetricsW(dc_, &tm);
        TPrintMetrics metrics;
        metrics.PageWidth = GetDeviceCaps(dc_, HORZRES);
        metrics.PageHeight = GetDeviceCaps(dc_, VERTRES);
        metrics.LineHeight = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
        metrics.TabWidth = std::max(1, 8 * static_cast<int>(tm.tmAveCharWidth));
        // Measured with the font already selected; the layout later adds up these widths without
        // asking the device.
        for (int b = 0; b < 256; ++b) {
            const wchar_t w = Win1251ToWideChar(static_cast<unsigned char>(b));
            SIZE size{};
            GetTextExtentPoint32W(dc_, &w, 1, &size);
            metrics.CharWidths[b] = size.cx;
        }

        DOCINFOW doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = kJobTitle;
        if (StartDocW(dc_, &doc) <= 0) throw EPrinter("Printer selected is not valid");
        // Set only once the job exists, so Abort calls AbortDoc for a started job alone.
        docStarted_ = true;

        // The layout keeps a reference to the surface, so the surface is made first and released
        // last. A filled layout_ is also what WriteLine and Close take as a job in progress.
        surface_ = std::make_unique<TDCSurface>(dc_);
        layout_.emplace(metrics, *surface_);
        layout_->Begin();
    } catch (...) {
        Abort();
        throw;
    }
}

void TPrinterText::WriteLine(std::string_view line) {
    if (!layout_) throw EPrinter("Printer is not currently printing");
    layout_->WriteLine(line);
}

void TPrinterText::Close() {
    if (!layout_) throw EPrinter("Printer is not currently printing");
    // If this throws, the job stays open until Abort or the destructor drops it.
    layout_->End();
    layout_.reset();
    const int ended = EndDoc(dc_);
    docStarted_ = false;
    // Everything is released before the result of EndDoc is checked, so a failed job leaves the
    // object ready for another Open.
    Release();
    if (ended <= 0) throw EPrinter("Printing failed");
}

void TPrinterText::Abort() noexcept {
    layout_.reset();
    // AbortDoc needs the device context, so it comes before Release deletes it.
    if (docStarted_ && dc_) AbortDoc(dc_);
    docStarted_ = false;
    Release();
}

// Copes with a partly finished Open: each handle is tested, then cleared, so a repeated call does
// nothing.
void TPrinterText::Release() noexcept {
    surface_.reset();
    if (dc_ && oldFont_) SelectObject(dc_, oldFont_);
    oldFont_ = nullptr;
    if (font_) DeleteObject(font_);
    font_ = nullptr;
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
}

#endif
