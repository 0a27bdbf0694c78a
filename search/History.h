#pragma once
// The query history: the last ten queries, as typed in the four fields.
#include <array>
#include <string>

// One remembered query: the texts of the four query fields as typed.
struct THistoryRec {
    std::string Phone;         // Edit1
    std::string FullName;      // Edit2
    std::string Address;       // Edit3
    std::string Organization;  // Edit4

    bool operator==(const THistoryRec&) const = default;
};

// The last ten queries; slot 10 is the newest, slot 1 the oldest.
class THistory {
public:
    static constexpr int Size = 10;

    // Shifts slots 2..10 down by one (the old slot 1 is lost) and stores rec
    // in slot 10.
    void Push(const THistoryRec& rec);

    // 1-based; a slot outside 1..10 throws std::out_of_range.
    const THistoryRec& operator[](int slot) const;
    THistoryRec& operator[](int slot);

private:
    std::array<THistoryRec, Size> slots_{};
};
