#pragma once
// A second, deliberately plain rendering of the search rules, with 1-based
// positions and no shortcuts, that tests and the fuzzer compare the search
// against. Only for tests.
#include <cstdint>
#include <string>
#include <vector>

#include "Search.h"

namespace naive {

// The 1-based position where x first begins in s, 0 when it does not occur.
inline int Pos(const std::string& x, const std::string& s) {
    for (int i = 1; i + int(x.size()) - 1 <= int(s.size()); ++i)
        if (s.compare(size_t(i - 1), x.size(), x) == 0) return i;
    return 0;
}

inline bool Contains(const std::string& s, const std::string& x) { return Pos(x, s) != 0; }

// The start of the name part: from the next-to-last character towards the
// start, the second blank met; 0 when the line has none.
inline int NameStart(const std::string& s) {
    int blanks = 0;
    for (int i = int(s.size()) - 1; i >= 1; --i)
        if (s[size_t(i - 1)] == ' ' && ++blanks == 2) return i;
    return 0;
}

// table[0] is slot 1.
inline std::vector<int32_t> Search(const std::vector<std::string>& table, const THistoryRec& q,
                                   TSearchMode& mode) {
    const std::string K = "\xCA", O = "\xCE";
    std::vector<int32_t> hits;
    const bool onlyPhone = q.FullName.empty() && q.Address.empty() && q.Organization.empty();
    const bool noOrg = q.Organization.empty();
    auto sub = [](const std::string& t) { return t.empty() ? std::string(" ") : t; };
    const std::string P = sub(q.Phone), N = sub(q.FullName), A = sub(q.Address),
                      Og = sub(q.Organization);
    if (P == " " && N == " " && A == " " && Og == " ") {
        mode = TSearchMode::None;
        return hits;
    }
    mode = onlyPhone ? TSearchMode::Phone
                     : noOrg ? TSearchMode::Subscriber : TSearchMode::Organization;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string& S = table[i];
        bool hit;
        if (mode == TSearchMode::Phone) {
            hit = Pos(P, S) >= 1 && Pos(P, S) <= 9;
        } else if (mode == TSearchMode::Subscriber) {
            const int p = NameStart(S);
            hit = Pos(K, S) == 10 && Pos(P, S) >= 1 && Pos(P, S) <= 9 && p != 0 &&
                  Pos(A, S) >= 1 && Pos(A, S) <= p - 1 && Contains(S.substr(size_t(p - 1)), N);
        } else {
            hit = Pos(O, S) == 10 && Contains(S, Og) && Contains(S, P);
        }
        if (hit) hits.push_back(int32_t(i + 1));
    }
    return hits;
}

}  // namespace naive
