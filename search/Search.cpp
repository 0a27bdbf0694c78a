#include "Search.h"

#include <stdexcept>
#include <string_view>

#include "../directory/DirectoryTable.h"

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

// True when needle occurs in s starting at a 0-based index below limit.
bool OccursBefore(std::string_view s, std::string_view needle, size_t limit) {
    if (limit == 0) return false;
    const size_t window = limit - 1 + needle.size();
    return s.substr(0, window).find(needle) != std::string_view::npos;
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
    for (int32_t slot = 1; slot <= last; ++slot) {
        const std::string_view s(kvdir::SlotText(slot), Table.Length[slot]);
        bool hit = false;
        switch (mode) {
        case TSearchMode::Phone:
            hit = OccursBefore(s, P, 9);
            break;
        case TSearchMode::Subscriber: {
            if (!(Table.Flags[slot] & kvdir::SubscriberAt10)) break;
            if (!OccursBefore(s, P, 9)) break;
            const size_t p = Table.NameStart[slot];
            if (p == 0) break;  // no name part: not a subscriber entry
            if (!OccursBefore(s, A, p - 1)) break;
            hit = s.substr(p - 1).find(N) != std::string_view::npos;
            break;
        }
        case TSearchMode::Organization:
            hit = (Table.Flags[slot] & kvdir::OrganizationAt10) &&
                  s.find(O) != std::string_view::npos && s.find(P) != std::string_view::npos;
            break;
        case TSearchMode::None:
            break;
        }
        if (hit) hits.push_back(slot);
    }
    return mode;
}
