// The block scan built for the instruction sets of the ordinary code (plain,
// and SSE2 where the build has it), and the choice among the builds.
#include "ScanImpl.h"

namespace kvscan {

size_t ScanPlain(const TScanJob& job) { return Scan<kvisa::TIsaPlain>(job); }
#if KV_ISA_SSE2
size_t ScanSse2(const TScanJob& job) { return Scan<kvisa::TIsaSse2>(job); }
#endif

int AvailableScans(TScanFn* scans, const char** names) {
    int count = 0;
#if KV_ISA_SSE2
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

TScanFn BestScan() {
    static const TScanFn best = [] {
        TScanFn scans[3];
        const char* names[3];
        AvailableScans(scans, names);
        return scans[0];
    }();
    return best;
}

}  // namespace kvscan
