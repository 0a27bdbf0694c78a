#pragma once
// The result pane's text model: one buffer of Windows-1251 bytes whose text
// lines all end in CR LF (except perhaps the last; a lone LF inside a line is
// one of its characters, drawn as a blank), an index of display lines
// computed from a 256-entry character-width table, the selection, and the
// geometry the window needs (character under a point, x of a character).
// Plain C++: the window class TMemo puts Win32 around it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TMemoModel {
public:
    // Room for the largest search result (200,000 lines of 130 characters
    // plus CR LF, about 26 MB) with plenty to spare.
    static constexpr size_t Capacity = size_t(64) << 20;
    // A wrap width that means "never wrap".
    static constexpr int NoWrap = 0x3FFFFFFF;

    TMemoModel();

    // --- metrics -------------------------------------------------------
    // Width in pixels of every byte value; tabs advance to the next
    // multiple of tabWidth instead of using their table entry.
    void SetCharWidths(const std::array<int, 256>& widths, int tabWidth);
    const std::array<int, 256>& CharWidths() const { return widths_; }
    // Whether every byte but tab has the same width in the table.
    bool FixedPitch() const { return fixedWidth_ > 0; }
    // Width of byte c drawn at x: its table entry; a tab reaches the next tab stop.
    int Advance(unsigned char c, int x) const;
    // Lines wider than this many pixels wrap; NoWrap (or less than 1) turns
    // wrapping off.
    void SetWrapWidth(int pixels);
    int WrapWidth() const { return wrapWidth_; }

    // --- content -------------------------------------------------------
    // Appends one text line. A CR LF or a lone CR inside it is a break; a
    // lone LF is a character of the line. The caret moves behind the new
    // line's CR LF.
    void Add(std::string_view line);
    // Appends `count` text lines in one piece, line(i) giving the i-th as a
    // std::string_view: the room is made once, and the lines are laid out
    // as their bytes are copied. The caret moves behind the last CR LF.
    template <class F>
    void AddLines(size_t count, F&& line);
    void Clear();
    // Replaces the whole text; lone CR and lone LF become CR LF. Caret to 0.
    void SetText(std::string_view text);
    // The whole text: each text line once, ended by CR LF.
    const std::string& Text() const { return text_; }
    size_t Size() const { return text_.size(); }

    // --- display lines -------------------------------------------------
    // Display lines without the empty line after the last line break.
    int Count() const;
    // Every display line including that empty one; at least 1 (what an edit
    // control reports as its line count).
    int LineCount() const;
    // Display line n without its line end; throws for n outside
    // 0..LineCount()-1.
    std::string Line(int n) const;
    size_t LineStart(int n) const;
    // End of line n, before its CR LF if it has one.
    size_t LineEnd(int n) const;
    // True when line n is continued by wrapping on line n+1.
    bool WrapsAfter(int n) const;
    // The display line holding character index; indexes past the end name
    // the last line, the CR LF of a line belongs to that line.
    int LineFromChar(size_t index) const;

    // --- selection -----------------------------------------------------
    // anchor is where the selection began, caret the moving end; either order.
    void SetSel(size_t anchor, size_t caret);
    void SelectAll() { SetSel(0, text_.size()); }
    size_t Anchor() const { return anchor_; }
    size_t Caret() const { return caret_; }
    size_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    size_t SelLength() const { return SelEnd() - SelStart(); }
    std::string SelText() const { return text_.substr(SelStart(), SelLength()); }
    // A character position made valid: within the text, never between CR and LF.
    size_t ClampPos(size_t pos) const;
    // Whether byte i is the CR or the LF of a line break.
    bool IsBreakAt(size_t i) const;

    // --- movement and geometry ----------------------------------------
    // One character left/right; a CR LF pair is one step.
    size_t PrevPos(size_t pos) const;
    size_t NextPos(size_t pos) const;
    // x in pixels of character position pos on display line n (pos within it).
    int XOf(int n, size_t pos) const;
    // The character position on display line n nearest to x (clicks on the
    // right half of a character land behind it).
    size_t PosAtX(int n, int x) const;
    // The word (run of non-blank characters) around pos, or the run of
    // blanks when pos is on one; [first, second).
    std::pair<size_t, size_t> WordAt(size_t pos) const;
    // Width of display line n in pixels.
    int LineWidth(int n) const { return XOf(n, LineEnd(n)); }

    // --- update suspension ---------------------------------------------
    // While updating, Add only appends to the buffer; the display lines are
    // laid out once, when asked for or at the outermost EndUpdate.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }

    // Bytes held by the buffer and the line index.
    size_t MemoryBytes() const;

    // Forces the character-by-character layout even for a fixed-pitch table,
    // so that tests can hold the fast path against it.
    void SetForceGeneralLayout(bool on);

private:
    void BeginBlock(size_t lines, size_t bytes);
    void AddOne(std::string_view line);
    void EndBlock();
    size_t FitChars() const;
    void Reserve(size_t need);
    void Append(std::string_view bytes);
    void LayoutText(size_t from, size_t to) const;
    void Invalidate(size_t fromTextLine);
    void EnsureLayout() const;
    void LayoutRange(size_t from) const;
    void LayoutTextLine(size_t ls, size_t le, bool hasTab) const;
    bool IsBlank(unsigned char c) const { return c == ' ' || c == '\t'; }
    void CheckLine(int n) const;

    std::string text_;
    std::array<int, 256> widths_{};
    int tabWidth_ = 8;
    int wrapWidth_ = NoWrap;
    int fixedWidth_ = 1;  // >0 when every byte but tab has this width
    bool forceGeneral_ = false;
    size_t anchor_ = 0;
    size_t caret_ = 0;
    int updating_ = 0;
    bool blockLayout_ = false;  // AddOne lays out as it appends
    size_t fitChars_ = 0;       // characters a fixed-pitch line holds unwrapped, set by BeginBlock
    size_t written_ = 0;        // end of what a block has written so far

    // Start offset of every display line, the last one possibly the empty
    // line after the final CR LF. Valid for the text before dirtyFrom_.
    mutable std::vector<uint32_t> starts_;
    mutable size_t dirtyFrom_ = 0;  // start of the first text line not laid out
    mutable bool dirty_ = true;
};

template <class F>
void TMemoModel::AddLines(size_t count, F&& line) {
    if (count == 0) return;
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += std::string_view(line(i)).size() + 2;
    BeginBlock(count, bytes);
    try {
        for (size_t i = 0; i < count; ++i) AddOne(std::string_view(line(i)));
    } catch (...) {
        EndBlock();  // what was added stays, laid out
        throw;
    }
    EndBlock();
}

// Every lone CR, lone LF and CR LF becomes CR LF; nothing else changes.
std::string NormalizeLineBreaks(std::string_view text);

// The pane's lines as the rest of the program uses them (`Lines`): a thin
// front for TMemoModel that tells its owner when the text changed.
class TMemoStrings {
public:
    explicit TMemoStrings(TMemoModel& model) : model_(model) {}
    // Called after every change, and once at the outermost EndUpdate for the
    // changes made while updating.
    std::function<void()> OnChange;

    void Add(std::string_view line);
    // A block of lines in one piece (TMemoModel::AddLines).
    template <class F>
    void AddLines(size_t count, F&& line) {
        if (count == 0) return;
        model_.AddLines(count, line);
        Changed();
    }
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    const std::string& Text() const { return model_.Text(); }
    void SetText(std::string_view text);
    int Count() const { return model_.Count(); }
    std::string Strings(int n) const { return model_.Line(n); }
    std::string operator[](int n) const { return model_.Line(n); }
    bool Updating() const { return model_.Updating(); }

private:
    void Changed();
    TMemoModel& model_;
    bool pending_ = false;
};
