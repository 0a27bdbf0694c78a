#include "vcl/MemoModel.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Exceptions.h"

namespace {

[[noreturn]] void CapacityExceeded() { throw Exception("Text exceeds memo capacity"); }

// Index of the first byte below 14 (CR, LF, tab and the other control
// bytes) at or after `from`, or n. Such bytes are rare in the text, so it
// looks at 16 bytes at a time where the processor can, and at the rest one
// by one.
inline size_t FindLow(const char* p, size_t from, size_t n) {
    size_t i = from;
#if defined(__SSE2__)
    const __m128i thirteen = _mm_set1_epi8(13);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // A byte is below 14 where the unsigned minimum with 13 is the byte.
        const int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, thirteen), v));
        if (low) return i + size_t(__builtin_ctz(unsigned(low)));
    }
#endif
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) < 14) return i;
    return n;
}

// Copies n bytes from s to d and tells whether any of them is below 14.
inline bool CopyFindLow(char* d, const char* s, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i thirteen = _mm_set1_epi8(13);
        __m128i low = _mm_setzero_si128();
        auto step = [&](size_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), v);
            low = _mm_or_si128(low, _mm_cmpeq_epi8(_mm_min_epu8(v, thirteen), v));
        };
        for (; i + 16 <= n; i += 16) step(i);
        if (i < n) step(n - 16);  // the last 16, overlapping what is done
        return _mm_movemask_epi8(low) != 0;
    }
#endif
    bool low = false;
    for (; i < n; ++i) {
        d[i] = s[i];
        low |= static_cast<unsigned char>(s[i]) < 14;
    }
    return low;
}

// The two readings of a line break: a text given whole (a reference text)
// breaks at CR LF, lone CR and lone LF alike; a line given to Add holds a
// lone LF as one of its characters, as a directory line does.
enum class TBreaks { CrOrLf, CrOnly };

bool IsBreakByte(char c, TBreaks breaks) { return c == '\r' || (c == '\n' && breaks == TBreaks::CrOrLf); }

bool HasBreak(std::string_view s, TBreaks breaks) {
    for (size_t i = 0;; ++i) {
        i = FindLow(s.data(), i, s.size());
        if (i == s.size()) return false;
        if (IsBreakByte(s[i], breaks)) return true;
    }
}

// Size of text once every break has become CR LF.
size_t NormalisedSize(std::string_view s, TBreaks breaks) {
    if (!HasBreak(s, breaks)) return s.size();
    size_t n = s.size();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            else
                ++n;
        } else if (s[i] == '\n' && breaks == TBreaks::CrOrLf) {
            ++n;
        }
    }
    return n;
}

void AppendNormalised(std::string& out, std::string_view s, TBreaks breaks) {
    size_t i = 0;
    while (i < s.size()) {
        // Copy the run up to the next break in one piece.
        size_t j = i;
        while (j < s.size() && !IsBreakByte(s[j], breaks)) ++j;
        out.append(s.data() + i, j - i);
        if (j == s.size()) break;
        out.append("\r\n", 2);
        i = (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n') ? j + 2 : j + 1;
    }
}

}  // namespace

std::string NormalizeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(NormalisedSize(text, TBreaks::CrOrLf));
    AppendNormalised(out, text, TBreaks::CrOrLf);
    return out;
}

TMemoModel::TMemoModel() {
    starts_.push_back(0);  // the empty text's one empty line
    dirty_ = false;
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

void TMemoModel::Reserve(size_t need) {
    // Grow by half rather than doubling: the buffer stays within one and a
    // half times its text.
    const size_t cap = text_.capacity();
    if (need <= cap) return;
    const size_t want = std::max(need, cap + cap / 2);
    text_.reserve(std::min(want, Capacity));
}

void TMemoModel::Append(std::string_view bytes) {
    if (text_.size() + bytes.size() > text_.capacity()) Reserve(text_.size() + bytes.size());
    text_.append(bytes.data(), bytes.size());
}

void TMemoModel::Add(std::string_view line) {
    AddLines(1, [line](size_t) { return line; });
}

// A block is written straight into the buffer, made long enough for it at
// the start (the library's copy routine costs more than the copy itself at
// the length of a directory line), and cut to what was written at the end.
void TMemoModel::BeginBlock(size_t lines, size_t bytes) {
    const bool open = !text_.empty() && !IsBreakAt(text_.size() - 1);  // last line has no break yet
    const size_t add = (open ? 2 : 0) + bytes;
    if (add > Capacity - text_.size()) CapacityExceeded();
    if (text_.size() + add > text_.capacity()) Reserve(text_.size() + add);
    if (open) text_.append("\r\n", 2);  // the open line's layout stays as it is
    written_ = text_.size();
    text_.resize(written_ + bytes);
    // With the layout up to date the lines are laid out as they come, while
    // their bytes are at hand; otherwise they wait for the next EnsureLayout.
    blockLayout_ = !dirty_;
    if (!blockLayout_) return;
    if (!open && !starts_.empty()) starts_.pop_back();  // the empty line after the last break
    fitChars_ = FitChars();
    const size_t wraps = fitChars_ > 0 && fitChars_ < bytes ? bytes / fitChars_ : 0;
    const size_t want = starts_.size() + lines + wraps + 1;
    if (want > starts_.capacity()) starts_.reserve(want);
}

void TMemoModel::AddOne(std::string_view line) {
    const size_t pos = written_;
    if (text_.size() - pos < line.size() + 2) {
        // Only after lines whose lone CRs grew: room for this one.
        if (line.size() + 2 > Capacity - pos) CapacityExceeded();
        Reserve(pos + line.size() + 2);
        text_.resize(pos + line.size() + 2);
    }
    char* d = text_.data() + pos;
    const bool low = CopyFindLow(d, line.data(), line.size());
    d[line.size()] = '\r';
    d[line.size() + 1] = '\n';
    written_ = pos + line.size() + 2;
    if (!low) {  // no break, no tab: the usual case
        if (!blockLayout_) return;
        if (line.size() <= fitChars_)
            starts_.push_back(uint32_t(pos));
        else
            LayoutTextLine(pos, pos + line.size(), false);
        return;
    }
    if (HasBreak(line, TBreaks::CrOnly)) {
        // Written again with its breaks made CR LF.
        const size_t n = NormalisedSize(line, TBreaks::CrOnly);
        if (n + 2 > Capacity - pos) CapacityExceeded();
        std::string tmp;
        tmp.reserve(n + 2);
        AppendNormalised(tmp, line, TBreaks::CrOnly);
        tmp.append("\r\n", 2);
        text_.resize(pos);
        Append(tmp);
        written_ = text_.size();
    }
    if (blockLayout_) LayoutText(pos, written_ - 2);
}

void TMemoModel::EndBlock() {
    text_.resize(written_);
    if (blockLayout_) starts_.push_back(uint32_t(text_.size()));  // the empty line after the last break
    blockLayout_ = false;
    anchor_ = caret_ = text_.size();
}

size_t TMemoModel::FitChars() const {
    if (fixedWidth_ <= 0 || forceGeneral_) return 0;
    if (wrapWidth_ >= NoWrap) return size_t(-1);
    return size_t(wrapWidth_ / fixedWidth_);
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
    // The empty text's one empty line, laid out.
    starts_.push_back(0);
    dirty_ = false;
}

void TMemoModel::SetText(std::string_view text) {
    const size_t n = NormalisedSize(text, TBreaks::CrOrLf);
    if (n > Capacity) CapacityExceeded();
    std::string s;
    s.reserve(n);
    AppendNormalised(s, text, TBreaks::CrOrLf);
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

void TMemoModel::LayoutRange(size_t from) const { LayoutText(from, text_.size()); }

// Lays out the text lines from `from` (a line start) to `to` (a line's end,
// or the end of the text), each ending at a CR.
void TMemoModel::LayoutText(size_t from, size_t to) const {
    const char* base = text_.data();
    size_t pos = from;
    for (;;) {
        // One pass finds the line's end and whether it holds a tab.
        size_t le = pos;
        bool tab = false;
        for (;; ++le) {
            le = FindLow(base, le, to);
            if (le == to || base[le] == '\r') break;
            if (base[le] == '\t') tab = true;
        }
        LayoutTextLine(pos, le, tab);
        if (le == to) break;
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
    return IsBreakAt(next - 1) ? next - 2 : next;
}

bool TMemoModel::WrapsAfter(int n) const {
    CheckLine(n);
    if (size_t(n) + 1 >= starts_.size()) return false;
    return !IsBreakAt(starts_[size_t(n) + 1] - 1);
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

bool TMemoModel::IsBreakAt(size_t i) const {
    if (i >= text_.size()) return false;
    if (text_[i] == '\r') return true;  // the buffer holds CR only as part of CR LF
    return text_[i] == '\n' && i > 0 && text_[i - 1] == '\r';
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
    if (fixedWidth_ > 0 && FindLow(text_.data(), s, e) == e) {
        // Every character as wide as the next: the one whose right half x is
        // short of, counted out directly.
        const int w = fixedWidth_, half = (w + 1) / 2;
        if (x < half) return s;
        const size_t k = size_t((x - half) / w) + 1;
        return k < e - s ? s + k : e;
    }
    int cur = 0;
    for (size_t i = s; i < e; ++i) {
        int w = Advance(static_cast<unsigned char>(text_[i]), cur);
        if (x < cur + (w + 1) / 2) return i;
        cur += w;
    }
    return e;
}

namespace {

// The bytes of the 16 at p that may end a run: for a word every control byte
// and the blank, for a run of blanks every byte that is not a blank or a tab.
#if defined(__SSE2__)
inline unsigned RunEndCandidates(const char* p, bool blankRun) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (!blankRun) return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(32)), v)));
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    return ~unsigned(_mm_movemask_epi8(blank)) & 0xFFFFu;
}
#endif

}  // namespace

std::pair<size_t, size_t> TMemoModel::WordAt(size_t pos) const {
    pos = ClampPos(pos);
    auto isBreak = [&](size_t i) { return IsBreakAt(i); };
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
    const char* t = text_.data();
    size_t a = at, b = at + 1;
    // A word may be as long as the text: 16 bytes at a time, each candidate
    // for its end looked at alone.
#if defined(__SSE2__)
    for (; a >= 16; a -= 16) {
        unsigned m = RunEndCandidates(t + a - 16, blank);
        for (; m; m &= ~(1u << (31 - __builtin_clz(m)))) {
            const size_t j = a - 16 + size_t(31 - __builtin_clz(m));
            if (!same(j)) {
                a = j + 1;
                goto foundStart;
            }
        }
    }
#endif
    while (a > 0 && same(a - 1)) --a;
#if defined(__SSE2__)
foundStart:
    for (; b + 16 <= text_.size(); b += 16) {
        for (unsigned m = RunEndCandidates(t + b, blank); m; m &= m - 1) {
            const size_t j = b + size_t(__builtin_ctz(m));
            if (!same(j)) return {a, j};
        }
    }
#endif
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
