#pragma once
// For the fuzzers only: the CSV library takes a 48 MiB buffer for every file
// it reads, which would make each run of a fuzzer cost milliseconds of fresh
// memory. Array allocations of that size reuse one block instead; all others
// go to malloc as ever (and stay under the sanitizers' eye).
#include <cstdlib>
#include <new>

namespace kvfuzz {
inline constexpr size_t BigBlock = size_t(16) << 20;
inline void* big = nullptr;
inline size_t bigSize = 0;
inline bool bigUsed = false;
}  // namespace kvfuzz

void* operator new[](size_t n) {
    using namespace kvfuzz;
    if (n >= BigBlock && !bigUsed) {
        if (bigSize < n) {
            std::free(big);
            big = std::malloc(n);
            bigSize = big ? n : 0;
        }
        if (big) {
            bigUsed = true;
            return big;
        }
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void operator delete[](void* p) noexcept {
    using namespace kvfuzz;
    if (p && p == big) {
        bigUsed = false;
        return;
    }
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept { operator delete[](p); }
