#include "Search.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "../directory/DirectoryTable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// True when needle occurs in s[0, len) beginning at an index below limit.
// s may be read up to 15 bytes past len (the table keeps slack for it);
// only bytes of the line decide the answer.
inline bool OccursIn(const char* s, size_t len, size_t limit, std::string_view needle) {
    const size_t n = needle.size();
    if (n > len) return false;
    const size_t count = std::min(limit, len - n + 1);
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    for (size_t i = 0; i < count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + n - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        if (count - i < 16) mask &= (1u << (count - i)) - 1;
        while (mask) {
            const size_t at = i + size_t(__builtin_ctz(mask));
            if (n <= 2 || std::memcmp(s + at + 1, needle.data() + 1, n - 2) == 0) return true;
            mask &= mask - 1;
        }
    }
    return false;
#else
    const char c = needle[0];
    for (size_t i = 0; i < count;) {
        const void* hit = std::memchr(s + i, c, count - i);
        if (!hit) return false;
        i = size_t(static_cast<const char*>(hit) - s);
        if (std::memcmp(s + i + 1, needle.data() + 1, n - 1) == 0) return true;
        ++i;
    }
    return false;
#endif
}

// The phone test: the first occurrence of P begins in columns 1 to 9, which
// is the same as some occurrence beginning there. Short texts are decided on
// the compact prefix column alone.
inline bool PhoneTest(int32_t slot, std::string_view P) {
    using kvdir::Table;
    const size_t len = Table.Length[slot];
    if (P.size() <= size_t(kvdir::PrefixBytes - 8))
        return OccursIn(reinterpret_cast<const char*>(Table.Prefix[slot]), len, 9, P);
    return OccursIn(kvdir::SlotText(slot), len, 9, P);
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

    const std::string_view P = OrBlank(q.Phone), N = OrBlank(q.FullName),
                           A = OrBlank(q.Address), O = OrBlank(q.Organization);
    const int32_t last = DirLineCount - 1;
    const bool blankP = P == " ", blankN = N == " ", blankA = A == " ";
    switch (mode) {
    case TSearchMode::Phone:
        for (int32_t slot = 1; slot <= last; ++slot)
            if (PhoneTest(slot, P)) hits.push_back(slot);
        break;
    case TSearchMode::Subscriber:
        for (int32_t slot = 1; slot <= last; ++slot) {
            if (!(Table.Flags[slot] & kvdir::SubscriberAt10)) continue;
            const size_t firstBlank = Table.FirstBlank[slot];
            if (blankP ? (firstBlank == 0 || firstBlank > 9) : !PhoneTest(slot, P)) continue;
            const size_t p = Table.NameStart[slot];
            if (p == 0) continue;  // no name part: not a subscriber entry
            const char* s = kvdir::SlotText(slot);
            const size_t len = Table.Length[slot];
            // The first occurrence of A begins before the name part.
            if (blankA ? firstBlank >= p : !OccursIn(s, len, p - 1, A)) continue;
            if (!blankN && !OccursIn(s + p - 1, len - (p - 1), len, N)) continue;
            hits.push_back(slot);
        }
        break;
    case TSearchMode::Organization:
        for (int32_t slot = 1; slot <= last; ++slot) {
            if (!(Table.Flags[slot] & kvdir::OrganizationAt10)) continue;
            const char* s = kvdir::SlotText(slot);
            const size_t len = Table.Length[slot];
            if (!OccursIn(s, len, len, O)) continue;
            if (blankP ? Table.FirstBlank[slot] == 0 : !OccursIn(s, len, len, P)) continue;
            hits.push_back(slot);
        }
        break;
    case TSearchMode::None:
        break;
    }
    return mode;
}
