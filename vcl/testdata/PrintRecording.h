#pragma once
// For the printing tests: text devices that record what the layout draws
// instead of printing it, a small page to lay text out on, and the recorded
// pages read back as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../Printers.h"

// What the layout drew, for tests of the layout itself.
struct TRecordedRun {
    int X = 0;
    int Y = 0;
    std::string Text;
};

class TRecordingSurface : public TPrintSurface {
public:
    void BeginPage() override;
    void EndPage() override;
    void DrawRun(int x, int y, std::string_view text, const std::vector<int>& advances) override;

    // One entry per page, its runs in drawing order.
    std::vector<std::vector<TRecordedRun>> Pages;
    bool PageOpen = false;
    // Calls out of order (a run outside a page, a page begun twice).
    int Misuse = 0;
};

// A text device that lays each job out on a recording: the layout without
// the printer.
class TRecordingDevice : public TTextDevice {
public:
    explicit TRecordingDevice(const TPrintMetrics& metrics) : metrics_(metrics) {}
    void Open() override;
    void WriteLine(std::string_view line) override;
    void Close() override;
    void Abort() noexcept override;

    struct TJob {
        TRecordingSurface Surface;
        bool Completed = false;
        bool Aborted = false;
    };
    std::deque<TJob> Jobs;  // a deque: the open job's layout refers to its surface
    // Raises an EPrinter when the given line (counted over all jobs) is
    // written, to show what an interrupted job does.
    int FailAtLine = -1;

private:
    TPrintMetrics metrics_;
    std::optional<TTextLayout> layout_;  // the open job's layout
    int linesWritten_ = 0;
};

inline void TRecordingSurface::BeginPage() {
    if (PageOpen) ++Misuse;
    Pages.emplace_back();
    PageOpen = true;
}

inline void TRecordingSurface::EndPage() {
    if (!PageOpen) ++Misuse;
    PageOpen = false;
}

inline void TRecordingSurface::DrawRun(int x, int y, std::string_view text, const std::vector<int>& advances) {
    if (!PageOpen || advances.size() != text.size()) ++Misuse;
    if (Pages.empty()) Pages.emplace_back();
    Pages.back().push_back(TRecordedRun{x, y, std::string(text)});
}

inline void TRecordingDevice::Open() {
    if (layout_) throw EPrinter("Printing in progress");
    Jobs.emplace_back();
    layout_.emplace(metrics_, Jobs.back().Surface);
    layout_->Begin();
}

inline void TRecordingDevice::WriteLine(std::string_view line) {
    if (!layout_) throw EPrinter("Printer is not currently printing");
    if (linesWritten_++ == FailAtLine) throw EPrinter("Printing failed");
    layout_->WriteLine(line);
}

inline void TRecordingDevice::Close() {
    if (!layout_) throw EPrinter("Printer is not currently printing");
    layout_->End();
    layout_.reset();
    Jobs.back().Completed = true;
}

inline void TRecordingDevice::Abort() noexcept {
    if (!layout_) return;
    layout_.reset();
    Jobs.back().Aborted = true;
}

// A page of 10 columns by 5 lines: every byte is 10 pixels wide except the
// Cyrillic capitals, which are 20; tab stops every 40 pixels.
inline TPrintMetrics SmallPage() {
    TPrintMetrics m;
    m.PageWidth = 100;
    m.PageHeight = 50;
    m.LineHeight = 10;
    m.TabWidth = 40;
    m.CharWidths.fill(10);
    for (int c = 0xC0; c <= 0xDF; ++c) m.CharWidths[c] = 20;
    return m;
}

// The recorded pages as text: one string per printed line, each run put at
// the column its x gives (10 pixels a column).
inline std::vector<std::vector<std::string>> Render(const TRecordingSurface& s) {
    std::vector<std::vector<std::string>> pages;
    for (const auto& runs : s.Pages) {
        std::map<int, std::string> lines;
        int last = -1;
        for (const auto& r : runs) {
            EXPECT_EQ(r.Y % 10, 0);
            std::string& line = lines[r.Y / 10];
            const size_t col = static_cast<size_t>(r.X / 10);
            if (line.size() < col) line.resize(col, ' ');
            line.replace(col, r.Text.size(), r.Text);
            last = std::max(last, r.Y / 10);
        }
        std::vector<std::string> page(static_cast<size_t>(last + 1));
        for (auto& [n, text] : lines) page[static_cast<size_t>(n)] = text;
        pages.push_back(page);
    }
    return pages;
}
