#pragma once
// The query history and the directory search over the loaded table.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

enum class TSearchMode {
    None,          // every field empty or one blank: nothing was scanned
    Phone,         // only the phone field filled
    Subscriber,    // organisation field empty
    Organization,  // organisation field filled
};

// The mode a query selects, decided on the texts as typed (before an empty
// field is replaced by a blank).
TSearchMode ChooseSearchMode(const THistoryRec& query);

// Runs the query over slots 1..DirLineCount-1 of DirLines. hits is cleared,
// then receives the slot numbers of the matching lines in file order.
// Returns the mode that ran; TSearchMode::None means the search stopped
// before scanning (hits is then empty), as distinct from a scan that found
// nothing.
TSearchMode SearchDirectory(const THistoryRec& query, std::vector<int32_t>& hits);
