#include "Search.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "../directory/DirectoryTable.h"
#include "ScanImpl.h"

#if KV_USE_SSE2
#include <emmintrin.h>
#endif

namespace kvscan {

size_t ScanPlain(const TScanJob& job) { return Scan<TIsaPlain>(job); }
#if defined(__SSE2__)
size_t ScanSse2(const TScanJob& job) { return Scan<TIsaSse2>(job); }
#endif

int AvailableScans(TScanFn* scans, const char** names) {
    int count = 0;
#if KV_USE_SSE2
#if defined(KV_AVX2_SCAN)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    }();
    if (avx2) {
        scans[count] = ScanAvx2;
        names[count++] = "avx2";
    }
#endif
    scans[count] = ScanSse2;
    names[count++] = "sse2";
#endif
    scans[count] = ScanPlain;
    names[count++] = "plain";
    return count;
}

TScanFn ActiveScan = nullptr;  // the best available, chosen at the first search

}  // namespace kvscan


void THistory::Push(const THistoryRec& rec) {
    for (int i = 0; i + 1 < Size; ++i) slots_[size_t(i)] = std::move(slots_[size_t(i + 1)]);
    slots_[Size - 1] = rec;
}

const THistoryRec& THistory::operator[](int slot) const {
    if (slot < 1 || slot > Size) throw std::out_of_range("history slot");
    return slots_[size_t(slot - 1)];
}

THistoryRec& THistory::operator[](int slot) {
    if (slot < 1 || slot > Size) throw std::out_of_range("history slot");
    return slots_[size_t(slot - 1)];
}

namespace {

bool EmptyOrBlank(const std::string& s) { return s.empty() || s == " "; }

std::string_view OrBlank(const std::string& s) { return s.empty() ? std::string_view(" ") : s; }

// One query text, prepared once per search.
class TNeedle {
public:
    explicit TNeedle(std::string_view text) : text_(text) {
#if KV_USE_SSE2
        first_ = _mm_set1_epi8(text[0]);
        last_ = _mm_set1_epi8(text[text.size() - 1]);
#endif
    }
    std::string_view Text() const { return text_; }

    // True when the text occurs in s[0, len) beginning at an index below
    // limit. s may be read up to 31 bytes past len (every block of the table
    // keeps that much slack); only bytes of s[0, len) decide the answer.
    bool OccursIn(const char* s, size_t len, size_t limit) const {
        const size_t n = text_.size();
        if (n > len) return false;
        const size_t count = std::min(limit, len - n + 1);
#if KV_USE_SSE2
        // Most windows here are short: test the first 32 starts at once, with
        // no branch on the length, and loop only for longer windows.
        unsigned mask = Starts(s) & LowBits(count);
        if (Verify(s, 0, mask)) return true;
        for (size_t i = 32; i < count; i += 32)
            if (Verify(s, i, Starts(s + i) & LowBits(count - i))) return true;
        return false;
#else
        const char c = text_[0];
        for (size_t i = 0; i < count;) {
            const void* hit = std::memchr(s + i, c, count - i);
            if (!hit) return false;
            i = size_t(static_cast<const char*>(hit) - s);
            if (std::memcmp(s + i + 1, text_.data() + 1, n - 1) == 0) return true;
            ++i;
        }
        return false;
#endif
    }

    // The bytes between the first and the last of the text match at s.
    bool SameInner(const char* s) const {
        const size_t n = text_.size();
        if (n <= 2) return true;
        if (n > 18) return std::memcmp(s + 1, text_.data() + 1, n - 2) == 0;
        for (size_t i = 1; i + 1 < n; ++i)
            if (s[i] != text_[i]) return false;
        return true;
    }

#if KV_USE_SSE2
private:
    static unsigned LowBits(size_t count) {
        return count >= 32 ? ~0u : (1u << count) - 1;
    }
    // Bit i: the first and the last byte of the text match at start i.
    unsigned Starts(const char* s) const {
        const size_t n = text_.size();
        const auto load = [](const char* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const unsigned lo = unsigned(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(load(s), first_), _mm_cmpeq_epi8(load(s + n - 1), last_))));
        const unsigned hi = unsigned(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(load(s + 16), first_), _mm_cmpeq_epi8(load(s + 15 + n), last_))));
        return lo | hi << 16;
    }
    bool Verify(const char* s, size_t base, unsigned mask) const {
        const size_t n = text_.size();
        if (n <= 2) return mask != 0;
        while (mask) {
            const size_t at = base + size_t(__builtin_ctz(mask));
            if (SameInner(s + at)) return true;
            mask &= mask - 1;
        }
        return false;
    }
#endif

private:
    std::string_view text_;
#if KV_USE_SSE2
    __m128i first_, last_;
#endif
};

// The phone test: the first occurrence of P begins in columns 1 to 9, which
// is the same as some occurrence beginning there.
inline bool PhoneTest(int32_t slot, const TNeedle& P) {
    return P.OccursIn(kvdir::SlotText(slot), kvdir::Table.Length[slot], 9);
}

// Where a scan writes the slots it finds: one per line at most.
int32_t HitRoom[MaxDirLines + 1];

// The phone test over every line, 16 lines at a time on the prefix columns,
// for texts of up to 8 bytes without a zero byte (the columns are padded
// with zeros past a line's end, which such a text never matches).
inline bool PhoneScanFits(std::string_view P) {
    return P.size() <= size_t(kvdir::PrefixBytes - 8) &&
           P.find('\0') == std::string_view::npos;
}

void PhoneScan(std::string_view P, int32_t last, std::vector<int32_t>& hits) {
    using kvdir::Table;
    const size_t n = P.size();
#if KV_USE_SSE2
    __m128i want[8];
    for (size_t j = 0; j < n; ++j) want[j] = _mm_set1_epi8(P[j]);
    const size_t head = std::min(n, size_t(3));  // compared at every start
    int32_t* const out = HitRoom;
    size_t k = 0;
    for (int32_t base = 1; base <= last; base += 16) {
        const auto* column = reinterpret_cast<const __m128i*>(Table.PrefixTile[(base - 1) / 16]);
        // Starts 0..8 at once on the first bytes of the text; the rest only
        // for starts that are still open, which is rare.
        __m128i open[9];
        __m128i any = _mm_setzero_si128();
        for (size_t i = 0; i < 9; ++i) {
            __m128i all = _mm_cmpeq_epi8(_mm_load_si128(column + i), want[0]);
            for (size_t j = 1; j < head; ++j)
                all = _mm_and_si128(all, _mm_cmpeq_epi8(_mm_load_si128(column + i + j), want[j]));
            open[i] = all;
            any = _mm_or_si128(any, all);
        }
        if (n > head && _mm_movemask_epi8(any)) {
            any = _mm_setzero_si128();
            for (size_t i = 0; i < 9; ++i) {
                __m128i all = open[i];
                for (size_t j = head; j < n; ++j)
                    all = _mm_and_si128(all,
                                        _mm_cmpeq_epi8(_mm_load_si128(column + i + j), want[j]));
                any = _mm_or_si128(any, all);
            }
        }
        unsigned lines = unsigned(_mm_movemask_epi8(any));
        if (last - base < 15) lines &= (1u << (last - base + 1)) - 1;
        for (; lines; lines &= lines - 1) out[k++] = base + int32_t(__builtin_ctz(lines));
    }
    hits.assign(out, out + k);
#else
    for (int32_t slot = 1; slot <= last; ++slot) {
        bool hit = false;
        for (size_t i = 0; i < 9 && !hit; ++i) {
            size_t j = 0;
            const auto& tile = Table.PrefixTile[(slot - 1) / 16];
            while (j < n && tile[i + j][(slot - 1) % 16] == uint8_t(P[j])) ++j;
            hit = j == n;
        }
        if (hit) hits.push_back(slot);
    }
#endif
}

// The tests a scan leaves to be checked on each line it finds.
struct TCheckContext {
    const TNeedle* P;
    const TNeedle* A;
    bool blankP, blankA;
    size_t headSize = 0;  // of A, where the scan of the addresses found it
};

// The rest of A after its head found at `at` in the address copy: it
// follows there, or A runs on from the end of this address (its CR) into the
// name part, whose leading blank must be one of A's blanks.
bool VerifyAddressTail(const void* context, const char* at, int32_t piece) {
    using kvdir::Table;
    const auto& c = *static_cast<const TCheckContext*>(context);
    const std::string_view a = c.A->Text();
    size_t k = c.headSize;
    while (k < a.size() && at[k] == a[k]) ++k;
    if (k == a.size()) return true;
    if (at[k] != '\r' || a[k] != ' ') return false;
    const auto slot = int32_t(Table.SubscriberSlot[piece]);
    const char* name = kvdir::SlotText(slot) + Table.NameStart[slot] - 1;
    const size_t nameSize = size_t(Table.Length[slot] - Table.NameStart[slot] + 1);
    if (a.size() - k > nameSize) return false;
    for (size_t i = k; i < a.size(); ++i)
        if (name[i - k] != a[i]) return false;
    return true;
}

bool CheckSubscriber(const void* context, int32_t piece) {
    using kvdir::Table;
    const auto& c = *static_cast<const TCheckContext*>(context);
    const auto slot = int32_t(Table.SubscriberSlot[piece]);
    if (!c.blankP && !PhoneTest(slot, *c.P)) return false;
    // The first occurrence of A begins before the name part (a blank A is
    // decided by the piece's bits).
    return c.blankA || c.A->OccursIn(kvdir::SlotText(slot), Table.Length[slot],
                                     size_t(Table.NameStart[slot]) - 1);
}

bool CheckOrganization(const void* context, int32_t piece) {
    using kvdir::Table;
    const auto& c = *static_cast<const TCheckContext*>(context);
    const auto slot = int32_t(Table.OrgSlot[piece]);
    return c.P->OccursIn(kvdir::SlotText(slot), Table.Length[slot], Table.Length[slot]);
}

}  // namespace

TSearchMode ChooseSearchMode(const THistoryRec& q) {
    if (EmptyOrBlank(q.Phone) && EmptyOrBlank(q.FullName) && EmptyOrBlank(q.Address) &&
        EmptyOrBlank(q.Organization))
        return TSearchMode::None;
    if (q.FullName.empty() && q.Address.empty() && q.Organization.empty())
        return TSearchMode::Phone;
    if (q.Organization.empty()) return TSearchMode::Subscriber;
    return TSearchMode::Organization;
}

TSearchMode SearchDirectory(const THistoryRec& q, std::vector<int32_t>& hits) {
    using kvdir::Table;
    hits.clear();
    const TSearchMode mode = ChooseSearchMode(q);
    if (mode == TSearchMode::None) return mode;

    const std::string_view textP = OrBlank(q.Phone), textN = OrBlank(q.FullName),
                           textA = OrBlank(q.Address), textO = OrBlank(q.Organization);
    // No line holds a CR, so a text with one is found nowhere; the copies
    // rely on that.
    const auto hasCr = [](std::string_view t) { return t.find('\r') != std::string_view::npos; };
    if (hasCr(textP) || (mode == TSearchMode::Subscriber && (hasCr(textN) || hasCr(textA))) ||
        (mode == TSearchMode::Organization && hasCr(textO)))
        return mode;

    const TNeedle P(textP), A(textA);
    const bool blankP = textP == " ", blankN = textN == " ", blankA = textA == " ";
    const int32_t last = DirLineCount - 1;
    if (last < 1) return mode;

    // The tests of a mode are all required and have no side effects, so a
    // search may look first at the text that narrows the lines most; the
    // hits and their order stay those of the rules.
    const auto phoneOk = [&](int32_t slot) {
        const size_t firstBlank = Table.FirstBlank[slot];
        return blankP ? firstBlank != 0 && firstBlank <= 9 : PhoneTest(slot, P);
    };
    // The first occurrence of A begins before the name part (1-based p).
    const auto addressOk = [&](int32_t slot, size_t p) {
        if (blankA) return Table.FirstBlank[slot] < p;
        return A.OccursIn(kvdir::SlotText(slot), Table.Length[slot], p - 1);
    };

    // What the compact per-line bits of the subscriber copy must show for
    // the blank texts of this query.
    const uint8_t quickNeed = uint8_t((blankP ? kvdir::BlankInNumberArea : 0) |
                                      (blankA ? kvdir::BlankBeforeName : 0));

    if (!kvscan::ActiveScan) {
        kvscan::TScanFn scans[3];
        const char* names[3];
        kvscan::AvailableScans(scans, names);
        kvscan::ActiveScan = scans[0];
    }
    TCheckContext context{&P, &A, blankP, blankA};
    kvscan::TScanJob job{};
    job.Out = HitRoom;
    job.Context = &context;
    const auto scan = [&](const kvdir::TCopy& copy, std::string_view text) {
        job.Data = copy.Data();
        job.Size = copy.Size;
        job.Text = text.data();
        job.TextSize = uint32_t(text.size());
        hits.assign(HitRoom, HitRoom + kvscan::ActiveScan(job));
    };

    switch (mode) {
    case TSearchMode::Phone:
        if (PhoneScanFits(textP)) {
            kvdir::NeedPrefixTile();
            PhoneScan(textP, last, hits);
        } else {
            for (int32_t slot = 1; slot <= last; ++slot)
                if (PhoneTest(slot, P)) hits.push_back(slot);
        }
        break;
    case TSearchMode::Subscriber: {
        const int32_t pieces = Table.Subscribers.Count;
        job.SlotOf = Table.SubscriberSlot;
        job.Bits = Table.SubscriberBits;
        job.Need = quickNeed;
        if (!blankN) {
            // Drive by the name: scan the name parts; the phone and the
            // address, when given, are checked on the lines found.
            if (!blankP || !blankA) job.Check = CheckSubscriber;
            scan(kvdir::NamesCopy(), textN);
        } else if (!blankA) {
            // Drive by the address: A's text up to its first inner blank
            // lies wholly in the part before the name part at any place
            // where A may begin. Without an inner blank that is all of A and
            // the scan decides; else the rest of A is verified where its
            // head was found.
            const size_t innerBlank = textA.find(' ', 1);
            context.blankA = true;  // decided by the scan
            if (!blankP) job.Check = CheckSubscriber;
            if (innerBlank != std::string_view::npos) {
                context.headSize = innerBlank;
                job.Verify = VerifyAddressTail;
            }
            // A text that cannot begin in the number area is looked for from
            // column 10 on.
            scan(kvdir::InNumberArea(textA[0]) ? kvdir::AddressCopy() : kvdir::StreetsCopy(),
                 textA.substr(0, innerBlank));
        } else {
            for (int32_t piece = 0; piece < pieces; ++piece) {
                const auto slot = int32_t(Table.SubscriberSlot[piece]);
                if (slot > last) break;
                if (phoneOk(slot) && addressOk(slot, Table.NameStart[slot])) hits.push_back(slot);
            }
        }
        break;
    }
    case TSearchMode::Organization:
        job.SlotOf = Table.OrgSlot;
        job.Bits = Table.OrgBits;
        job.Need = blankP ? kvdir::HasBlank : 0;
        if (!blankP) job.Check = CheckOrganization;
        scan(Table.Orgs, textO);
        break;
    case TSearchMode::None:
        break;
    }
    return mode;
}
