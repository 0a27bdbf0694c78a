#pragma once
// For tests: how many GDI objects this process holds. Windows answers
// GetGuiResources; Wine answers 0 there, so under Wine the count is the
// handle table's size less the pens that can still be made (each leaked
// object takes one entry). Compare two counts taken after a warm-up: the
// first device context makes a few lasting objects of the system's own.
#include <windows.h>

#include <vector>

inline int GdiObjectsInUse() {
    if (int n = static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)); n > 0) return n;
    std::vector<HGDIOBJ> made;
    made.reserve(1 << 16);
    while (made.size() < (1u << 17)) {
        HGDIOBJ h = CreatePen(PS_SOLID, 1, 0);
        if (!h) break;
        made.push_back(h);
    }
    for (HGDIOBJ h : made) DeleteObject(h);
    return (1 << 17) - static_cast<int>(made.size());
}
