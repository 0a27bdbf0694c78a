// Any bytes as a hand-made directory: fix never crashes, and a text that fix
// passes is a fixed point (fix of it changes nothing).
#include <cstdint>
#include <string>

#include "Fix.h"

namespace {

kvtel::TFixOutput Fix(std::string_view bytes, bool keepYo) {
    std::string p(bytes);
    p.append(64, '\0');
    return kvtel::FixBytes("f", "g", std::string_view(p.data(), bytes.size()), keepYo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool keepYo = data[0] & 1;
    const kvtel::TFixOutput once = Fix({reinterpret_cast<const char*>(data) + 1, size - 1}, keepYo);
    if (once.Status != 0 && once.Status != 1) __builtin_trap();
    if (once.Status != 0) return 0;
    if (Fix(once.Directory, keepYo).Directory != once.Directory) __builtin_trap();
    return 0;
}
