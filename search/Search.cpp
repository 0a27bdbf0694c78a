// The three search modes over the loaded table. Each mode's rule is the
// literal one of NaiveSearch.h; the code here looks first at the text that
// narrows the lines most, in the compact copies of SearchIndex.h. The tests
// of a mode are all required and have no side effects, so the hits and their
// order stay those of the rule.
#include "Search.h"

#include <algorithm>
#include <string_view>

#include "Needle.h"
#include "SearchIndex.h"

using kvsearch::TNeedle;
using kvsearch::TSearchIndex;

namespace {

bool EmptyOrBlank(const std::string& s) { return s.empty() || s == " "; }

std::string_view OrBlank(const std::string& s) { return s.empty() ? std::string_view(" ") : s; }

// A query with its empty fields read as one blank, the texts prepared.
struct TQuery {
    std::string_view P, N, A, O;
    bool blankP, blankN, blankA;
    int32_t last;  // the last slot of the table
    kvscan::TScanFn scan;
};

// The phone test: the first occurrence of P begins in columns 1 to 9, which
// is the same as some occurrence beginning there.
bool PhoneTest(int32_t slot, const TNeedle& P) {
    const std::string_view s = DirLines[slot];
    return P.OccursIn(s.data(), s.size(), 9);
}

// Runs the scan over a copy; the kept pieces' slots become the hits.
void ScanCopy(TSearchIndex& x, kvscan::TScanJob& job, const kvsearch::TCopy& copy,
              std::string_view text, const TQuery& q, std::vector<int32_t>& hits) {
    const TNeedle needle(text);
    job.Data = copy.Data();
    job.Size = copy.Size;
    job.Text = text.data();
    job.TextSize = uint32_t(text.size());
    job.Borders = needle.Borders();
    job.Out = x.HitRoom;
    hits.assign(x.HitRoom, x.HitRoom + q.scan(job));
}

// The phone test over every line, 16 lines at a time on the prefix columns,
// for texts of up to 8 bytes without a zero byte (the columns are padded
// with zeros past a line's end, which such a text never matches).
bool PhoneScanFits(std::string_view P) {
    return P.size() <= size_t(kvsearch::PrefixBytes - 8) && P.find('\0') == std::string_view::npos;
}

template <class Isa>
size_t PhoneScan(const TSearchIndex& x, std::string_view P, int32_t last, int32_t* out) {
    const size_t n = P.size();
    typename Isa::Byte want[8];
    for (size_t j = 0; j < n; ++j) want[j] = typename Isa::Byte(P[j]);
    const size_t head = std::min(n, size_t(3));  // compared at every start
    size_t k = 0;
    for (int32_t base = 1; base <= last; base += 16) {
        const auto& column = x.PrefixTile[(base - 1) / 16];
        // Starts 0..8 at once on the first bytes of the text; the rest only
        // for starts that are still open, which is rare.
        typename Isa::Lanes open[9];
        typename Isa::Lanes any = Isa::NoLanes();
        for (size_t i = 0; i < 9; ++i) {
            typename Isa::Lanes all = Isa::EqLanes(column[i], want[0]);
            for (size_t j = 1; j < head; ++j) all = Isa::And(all, Isa::EqLanes(column[i + j], want[j]));
            open[i] = all;
            any = Isa::Or(any, all);
        }
        if (n > head && Isa::LaneBits(any)) {
            any = Isa::NoLanes();
            for (size_t i = 0; i < 9; ++i) {
                typename Isa::Lanes all = open[i];
                for (size_t j = head; j < n; ++j)
                    all = Isa::And(all, Isa::EqLanes(column[i + j], want[j]));
                any = Isa::Or(any, all);
            }
        }
        unsigned lines = Isa::LaneBits(any);
        if (last - base < 15) lines &= (1u << (last - base + 1)) - 1;
        for (; lines; lines &= lines - 1) out[k++] = base + int32_t(__builtin_ctz(lines));
    }
    return k;
}

// Phone mode. Rule: a line is found when the first occurrence of the phone
// text begins in columns 1 to 9.
void SearchPhone(const TQuery& q, std::vector<int32_t>& hits) {
    TSearchIndex& x = kvsearch::CurrentIndex();
    if (PhoneScanFits(q.P)) {
        kvsearch::NeedPrefixTile(x);
        hits.assign(x.HitRoom, x.HitRoom + PhoneScan<kvisa::TIsaBuild>(x, q.P, q.last, x.HitRoom));
        return;
    }
    const TNeedle P(q.P);
    for (int32_t slot = 1; slot <= q.last; ++slot)
        if (PhoneTest(slot, P)) hits.push_back(slot);
}

// What the subscriber scan leaves to be checked on each line it finds.
class TSubscriberChecks final : public kvscan::TPlaceTest, public kvscan::TPieceTest {
public:
    TSubscriberChecks(const TSearchIndex& x, const TQuery& q, bool addressScanned)
        : x_(x), P_(q.P), A_(q.A), blankP_(q.blankP), blankA_(q.blankA || addressScanned) {}

    size_t headSize = 0;  // of A, where the scan of the addresses found it

    // The rest of A after its head found at `at` in the address copy: it
    // follows there, or A runs on from the end of this address (its CR)
    // into the name part, whose leading blank must be one of A's blanks.
    bool Counts(const char* at, int32_t piece) const override {
        const std::string_view a = A_.Text();
        size_t k = headSize;
        while (k < a.size() && at[k] == a[k]) ++k;
        if (k == a.size()) return true;
        if (at[k] != '\r' || a[k] != ' ') return false;
        const auto slot = int32_t(x_.Subscribers.Slot[piece]);
        const std::string_view line = DirLines[slot];
        const std::string_view name = line.substr(size_t(x_.NameStart[slot]) - 1);
        return a.size() - k <= name.size() && name.substr(0, a.size() - k) == a.substr(k);
    }

    // The phone test, and the first occurrence of A begins before the name
    // part (a blank A is decided by the piece's bits).
    bool Keeps(int32_t piece) const override {
        const auto slot = int32_t(x_.Subscribers.Slot[piece]);
        if (!blankP_ && !PhoneTest(slot, P_)) return false;
        const std::string_view s = DirLines[slot];
        return blankA_ || A_.OccursIn(s.data(), s.size(), size_t(x_.NameStart[slot]) - 1);
    }

private:
    const TSearchIndex& x_;
    const TNeedle P_, A_;
    const bool blankP_, blankA_;
};

// Subscriber mode. Rule: the first К of the line is in column 10; the line
// has a name part (it begins at the second blank counted backwards from the
// next-to-last character); the first occurrence of the phone text begins in
// columns 1 to 9; the first occurrence of the address text begins before the
// name part; the name text occurs in the name part.
void SearchSubscriber(const TQuery& q, std::vector<int32_t>& hits) {
    TSearchIndex& x = kvsearch::WithKinds(
        kvsearch::CurrentIndex(), q.blankN ? kvsearch::TAlso::Nothing : kvsearch::TAlso::Names);
    kvscan::TScanJob job;
    job.SlotOf = x.Subscribers.Slot;
    job.Bits = x.Subscribers.Bits;
    // What the compact bits of a piece must show for the blank texts.
    job.Need = uint8_t((q.blankP ? kvsearch::BlankInNumberArea : 0) |
                       (q.blankA ? kvsearch::BlankBeforeName : 0));
    if (!q.blankN) {
        // Drive by the name: scan the name parts; the phone and the address,
        // when given, are checked on the lines found.
        TSubscriberChecks checks(x, q, false);
        if (!q.blankP || !q.blankA) job.Piece = &checks;
        ScanCopy(x, job, kvsearch::NamesCopy(x), q.N, q, hits);
    } else if (!q.blankA) {
        // Drive by the address: A's text up to its first inner blank lies
        // wholly in the part before the name part at any place where A may
        // begin. Without an inner blank that is all of A and the scan
        // decides; else the rest of A is verified where its head was found.
        // A text that cannot begin in the number area is looked for from
        // column 10 on.
        const size_t innerBlank = q.A.find(' ', 1);
        TSubscriberChecks checks(x, q, true);
        if (!q.blankP) job.Piece = &checks;
        if (innerBlank != std::string_view::npos) {
            checks.headSize = innerBlank;
            job.Place = &checks;
        }
        const kvsearch::TCopy& copy = kvsearch::InNumberArea(x, q.A[0])
                                          ? kvsearch::AddressCopy(x)
                                          : kvsearch::StreetsCopy(x);
        ScanCopy(x, job, copy, q.A.substr(0, innerBlank), q, hits);
    } else {
        // Name and address blank: the bits decide, with the phone test.
        const TNeedle P(q.P);
        for (int32_t piece = 0; piece < x.Subscribers.Count; ++piece) {
            const auto slot = int32_t(x.Subscribers.Slot[piece]);
            if ((x.Subscribers.Bits[piece] & job.Need) == job.Need &&
                (q.blankP || PhoneTest(slot, P)))
                hits.push_back(slot);
        }
    }
}

// What the organisation scan leaves to be checked on each line it finds.
class TOrganizationCheck final : public kvscan::TPieceTest {
public:
    TOrganizationCheck(const TSearchIndex& x, std::string_view p) : x_(x), P_(p) {}
    // The line holds the phone text.
    bool Keeps(int32_t piece) const override {
        const std::string_view s = DirLines[int32_t(x_.Organizations.Slot[piece])];
        return P_.OccursIn(s.data(), s.size(), s.size());
    }

private:
    const TSearchIndex& x_;
    const TNeedle P_;
};

// Organisation mode. Rule: the first О of the line is in column 10, and the
// line holds both the organisation text and the phone text.
void SearchOrganization(const TQuery& q, std::vector<int32_t>& hits) {
    TSearchIndex& x = kvsearch::WithKinds(kvsearch::CurrentIndex());
    const TOrganizationCheck check(x, q.P);
    kvscan::TScanJob job;
    job.SlotOf = x.Organizations.Slot;
    job.Bits = x.Organizations.Bits;
    job.Need = q.blankP ? kvsearch::HasBlank : 0;  // a blank phone text: the line holds a blank
    if (!q.blankP) job.Piece = &check;
    ScanCopy(x, job, x.Orgs, q.O, q, hits);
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

TSearchMode SearchDirectory(const THistoryRec& rec, std::vector<int32_t>& hits,
                            kvscan::TScanFn scan) {
    hits.clear();
    const TSearchMode mode = ChooseSearchMode(rec);
    if (mode == TSearchMode::None) return mode;
    TQuery q{OrBlank(rec.Phone), OrBlank(rec.FullName), OrBlank(rec.Address),
             OrBlank(rec.Organization), false, false, false, DirLineCount - 1,
             scan ? scan : kvscan::BestScan()};
    q.blankP = q.P == " ";
    q.blankN = q.N == " ";
    q.blankA = q.A == " ";
    // Every text of the mode must occur in the line. No line holds a CR or
    // is longer than MaxDirLineLength, so a text with a CR or a longer one is
    // found nowhere; the copies and the needles rely on that.
    const auto never = [](std::string_view t) {
        return t.size() > size_t(MaxDirLineLength) || t.find('\r') != std::string_view::npos;
    };
    if (never(q.P) || (mode == TSearchMode::Subscriber && (never(q.N) || never(q.A))) ||
        (mode == TSearchMode::Organization && never(q.O)) || q.last < 1)
        return mode;
    switch (mode) {
    case TSearchMode::Phone: SearchPhone(q, hits); break;
    case TSearchMode::Subscriber: SearchSubscriber(q, hits); break;
    case TSearchMode::Organization: SearchOrganization(q, hits); break;
    case TSearchMode::None: break;
    }
    return mode;
}
