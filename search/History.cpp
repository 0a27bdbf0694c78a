/*
 * Keeps the queries in a fixed array, oldest first, with slot n at index n - 1.
 */
#include "History.h"

#include <stdexcept>
#include <utility>

void THistory::Push(const THistoryRec& rec) {
    // Runs upwards so that each record is moved down before its own place is overwritten.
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
