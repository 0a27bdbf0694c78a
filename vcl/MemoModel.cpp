#include "vcl/MemoModel.h"

#include <algorithm>
#include <cstring>

#include "common/Exceptions.h"

namespace {

[[noreturn]] void CapacityExceeded() { throw Exception("Text exceeds memo capacity"); }

// Index of the first byte below 14 (CR, LF, tab and the other control
// bytes) at or after `from`, or n. Such bytes are rare in the text, so it
// looks at a machine word at a time.
inline size_t FindLow(const char* p, size_t from, size_t n) {
    using W = size_t;
    constexpr W ones = W(-1) / 0xFF;
    constexpr W highs = ones * 0x80;
    constexpr W fourteen = ones * 14;
    size_t i = from;
    while (i + sizeof(W) <= n) {
        W v;
        std::memcpy(&v, p + i, sizeof v);
        if ((v - fourteen) & ~v & highs) break;  // some byte of the word is below 14
        i += sizeof(W);
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) < 14) return i;
    return n;
}

bool HasBreak(std::string_view s) {
    for (size_t i = 0;; ++i) {
        i = FindLow(s.data(), i, s.size());
        if (i == s.size()) return false;
        if (s[i] == '\r' || s[i] == '\n') return true;
    }
}

// Size of text once every lone CR and lone LF has become CR LF.
size_t NormalisedSize(std::string_view s) {
    if (!HasBreak(s)) return s.size();
    size_t n = s.size();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            else
                ++n;
        } else if (s[i] == '\n') {
            ++n;
        }
    }
    return n;
}

void AppendNormalised(std::string& out, std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        // Copy the run up to the next break in one piece.
        size_t j = i;
        while (j < s.size() && s[j] != '\r' && s[j] != '\n') ++j;
        out.append(s.data() + i, j - i);
        if (j == s.size()) break;
        out.append("\r\n", 2);
        i = (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n') ? j + 2 : j + 1;
    }
}

}  // namespace

std::string NormalizeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(NormalisedSize(text));
    AppendNormalised(out, text);
    return out;
}

TMemoModel::TMemoModel() {
    widths_.fill(1);
    fixedWidth_ = 1;
    tabWidth_ = 8;
}

void TMemoModel::SetCharWidths(const std::array<int, 256>& widths, int tabWidth) {
    widths_ = widths;
    tabWidth_ = tabWidth > 0 ? tabWidth : 1;
    fixedWidth_ = -1;
    for (int c = 0; c < 256; ++c) {
        if (c == '\t' || c == '\r' || c == '\n') continue;  // never measured as glyphs
        if (fixedWidth_ < 0)
            fixedWidth_ = widths_[c];
        else if (widths_[c] != fixedWidth_) {
            fixedWidth_ = 0;
            break;
        }
    }
    if (fixedWidth_ < 0) fixedWidth_ = 0;
    Invalidate(0);
}

void TMemoModel::SetWrapWidth(int pixels) {
    if (pixels < 1) pixels = NoWrap;
    if (pixels == wrapWidth_) return;
    wrapWidth_ = pixels;
    Invalidate(0);
}

void TMemoModel::SetForceGeneralLayout(bool on) {
    forceGeneral_ = on;
    Invalidate(0);
}

void TMemoModel::Invalidate(size_t fromTextLine) {
    dirtyFrom_ = dirty_ ? std::min(dirtyFrom_, fromTextLine) : fromTextLine;
    dirty_ = true;
}

void TMemoModel::Append(std::string_view bytes) {
    size_t need = text_.size() + bytes.size();
    if (need > text_.capacity()) {
        // Grow by half rather than doubling: the buffer stays within one and
        // a half times its text.
        size_t cap = text_.capacity();
        size_t want = std::max(need, cap + cap / 2);
        text_.reserve(std::min(want, Capacity));
    }
    text_.append(bytes.data(), bytes.size());
}

void TMemoModel::Add(std::string_view line) {
    const bool open = !text_.empty() && text_.back() != '\n';  // last line has no break yet
    const size_t add = (open ? 2 : 0) + NormalisedSize(line) + 2;
    if (add > Capacity - text_.size()) CapacityExceeded();

    size_t lineStart = text_.size();
    if (open) {
        size_t nl = text_.rfind('\n');
        lineStart = nl == std::string::npos ? 0 : nl + 1;
    }
    if (open) Append("\r\n");
    if (add - (open ? 4 : 2) == line.size()) {
        Append(line);  // no breaks inside: the usual case, no copy
    } else {
        std::string tmp;
        tmp.reserve(add);
        AppendNormalised(tmp, line);
        Append(tmp);
    }
    Append("\r\n");
    Invalidate(lineStart);
    anchor_ = caret_ = text_.size();
}

void TMemoModel::Clear() {
    if (Updating()) {
        // The lines that follow will most likely need as much room again:
        // keep it, and give back what is left over when the update ends.
        text_.clear();
        starts_.clear();
    } else {
        std::string().swap(text_);
        std::vector<uint32_t>().swap(starts_);
    }
    anchor_ = caret_ = 0;
    dirty_ = false;
    Invalidate(0);
}

void TMemoModel::SetText(std::string_view text) {
    const size_t n = NormalisedSize(text);
    if (n > Capacity) CapacityExceeded();
    std::string s;
    s.reserve(n);
    AppendNormalised(s, text);
    text_.swap(s);
    std::vector<uint32_t>().swap(starts_);
    anchor_ = caret_ = 0;
    dirty_ = false;
    Invalidate(0);
}

void TMemoModel::EndUpdate() {
    if (updating_ > 0) --updating_;
    if (updating_ > 0) return;
    EnsureLayout();
    // Room kept by a Clear inside the update and not used again goes back.
    if (text_.capacity() > 2 * text_.size() + 4096) text_.shrink_to_fit();
    if (starts_.capacity() > 2 * starts_.size() + 1024) starts_.shrink_to_fit();
}

int TMemoModel::Advance(unsigned char c, int x) const {
    if (c == '\t') return (x / tabWidth_ + 1) * tabWidth_ - x;
    return widths_[c];
}

void TMemoModel::EnsureLayout() const {
    if (!dirty_) return;
    while (!starts_.empty() && starts_.back() >= dirtyFrom_) starts_.pop_back();
    LayoutRange(dirtyFrom_);
    dirty_ = false;
}

void TMemoModel::LayoutRange(size_t from) const {
    const char* base = text_.data();
    const size_t size = text_.size();
    size_t pos = from;
    for (;;) {
        // One pass finds the line's end and whether it holds a tab.
        size_t le = pos;
        bool tab = false;
        for (;; ++le) {
            le = FindLow(base, le, size);
            if (le == size || base[le] == '\r') break;
            if (base[le] == '\t') tab = true;
        }
        LayoutTextLine(pos, le, tab);
        if (le == size) break;
        pos = le + 2;  // the buffer holds CR only as part of CR LF
    }
}

void TMemoModel::LayoutTextLine(size_t ls, size_t le, bool hasTab) const {
    const char* t = text_.data();
    starts_.push_back(uint32_t(ls));
    if (wrapWidth_ >= NoWrap || le == ls) return;

    const bool fast = fixedWidth_ > 0 && !forceGeneral_ && !hasTab;
    const size_t fit = fast ? size_t(wrapWidth_ / fixedWidth_) : 0;
    size_t s = ls;
    for (;;) {
        size_t i;                        // first character that does not fit
        size_t lastBlank = size_t(-1);   // last blank up to and including i
        if (fast) {
            if (le - s <= fit) return;
            i = s + fit;
            for (size_t b = i + 1; b > s; --b) {
                if (IsBlank(static_cast<unsigned char>(t[b - 1]))) {
                    lastBlank = b - 1;
                    break;
                }
            }
        } else {
            int x = 0;
            i = s;
            while (i < le) {
                unsigned char c = static_cast<unsigned char>(t[i]);
                int w = Advance(c, x);
                if (IsBlank(c)) lastBlank = i;
                if (x + w > wrapWidth_) break;
                x += w;
                ++i;
            }
            if (i == le) return;
        }
        size_t next;
        if (lastBlank != size_t(-1)) {
            // Break behind the blank; a run of blanks stays at the end of the
            // line, so that the next line starts with the next word.
            next = lastBlank + 1;
            while (next < le && IsBlank(static_cast<unsigned char>(t[next]))) ++next;
        } else {
            next = std::max(i, s + 1);  // a word wider than the pane breaks inside
        }
        if (next >= le) return;
        s = next;
        starts_.push_back(uint32_t(s));
    }
}

int TMemoModel::LineCount() const {
    EnsureLayout();
    return int(starts_.size());
}

int TMemoModel::Count() const {
    EnsureLayout();
    int n = int(starts_.size());
    if (n > 0 && starts_.back() == text_.size()) --n;  // the empty line after the last break
    return n;
}

void TMemoModel::CheckLine(int n) const {
    if (n < 0 || n >= LineCount())
        throw Exception("List index out of bounds (" + std::to_string(n) + ")");
}

size_t TMemoModel::LineStart(int n) const {
    CheckLine(n);
    return starts_[size_t(n)];
}

size_t TMemoModel::LineEnd(int n) const {
    CheckLine(n);
    if (size_t(n) + 1 >= starts_.size()) return text_.size();
    size_t next = starts_[size_t(n) + 1];
    return text_[next - 1] == '\n' ? next - 2 : next;
}

bool TMemoModel::WrapsAfter(int n) const {
    CheckLine(n);
    if (size_t(n) + 1 >= starts_.size()) return false;
    return text_[starts_[size_t(n) + 1] - 1] != '\n';
}

std::string TMemoModel::Line(int n) const {
    size_t s = LineStart(n);
    return text_.substr(s, LineEnd(n) - s);
}

int TMemoModel::LineFromChar(size_t index) const {
    EnsureLayout();
    auto it = std::upper_bound(starts_.begin(), starts_.end(), index,
                               [](size_t v, uint32_t s) { return v < s; });
    return int(it - starts_.begin()) - 1;
}

size_t TMemoModel::ClampPos(size_t pos) const {
    if (pos > text_.size()) pos = text_.size();
    if (pos > 0 && pos < text_.size() && text_[pos] == '\n' && text_[pos - 1] == '\r') --pos;
    return pos;
}

void TMemoModel::SetSel(size_t anchor, size_t caret) {
    anchor_ = ClampPos(anchor);
    caret_ = ClampPos(caret);
}

size_t TMemoModel::PrevPos(size_t pos) const {
    pos = ClampPos(pos);
    if (pos == 0) return 0;
    if (pos >= 2 && text_[pos - 1] == '\n' && text_[pos - 2] == '\r') return pos - 2;
    return pos - 1;
}

size_t TMemoModel::NextPos(size_t pos) const {
    pos = ClampPos(pos);
    if (pos >= text_.size()) return text_.size();
    if (text_[pos] == '\r' && pos + 1 < text_.size() && text_[pos + 1] == '\n') return pos + 2;
    return pos + 1;
}

int TMemoModel::XOf(int n, size_t pos) const {
    size_t s = LineStart(n);
    size_t e = std::min(std::max(pos, s), LineEnd(n));
    if (fixedWidth_ > 0 && !std::memchr(text_.data() + s, '\t', e - s))
        return int(e - s) * fixedWidth_;
    int x = 0;
    for (size_t i = s; i < e; ++i) x += Advance(static_cast<unsigned char>(text_[i]), x);
    return x;
}

size_t TMemoModel::PosAtX(int n, int x) const {
    size_t s = LineStart(n), e = LineEnd(n);
    int cur = 0;
    for (size_t i = s; i < e; ++i) {
        int w = Advance(static_cast<unsigned char>(text_[i]), cur);
        if (x < cur + (w + 1) / 2) return i;
        cur += w;
    }
    return e;
}

std::pair<size_t, size_t> TMemoModel::WordAt(size_t pos) const {
    pos = ClampPos(pos);
    auto isBreak = [&](size_t i) { return text_[i] == '\r' || text_[i] == '\n'; };
    size_t at;
    if (pos < text_.size() && !isBreak(pos))
        at = pos;
    else if (pos > 0 && !isBreak(pos - 1))
        at = pos - 1;  // behind the end of a word: that word
    else
        return {pos, pos};
    const bool blank = IsBlank(static_cast<unsigned char>(text_[at]));
    auto same = [&](size_t i) {
        return !isBreak(i) && IsBlank(static_cast<unsigned char>(text_[i])) == blank;
    };
    size_t a = at, b = at + 1;
    while (a > 0 && same(a - 1)) --a;
    while (b < text_.size() && same(b)) ++b;
    return {a, b};
}

size_t TMemoModel::MemoryBytes() const {
    return text_.capacity() + starts_.capacity() * sizeof(uint32_t);
}

// --- TMemoStrings -------------------------------------------------------

void TMemoStrings::Changed() {
    if (model_.Updating()) {
        pending_ = true;
        return;
    }
    pending_ = false;
    if (OnChange) OnChange();
}

void TMemoStrings::Add(std::string_view line) {
    model_.Add(line);
    Changed();
}

void TMemoStrings::Clear() {
    model_.Clear();
    Changed();
}

void TMemoStrings::SetText(std::string_view text) {
    model_.SetText(text);
    Changed();
}

void TMemoStrings::BeginUpdate() { model_.BeginUpdate(); }

void TMemoStrings::EndUpdate() {
    model_.EndUpdate();
    if (!model_.Updating() && pending_) Changed();
}
