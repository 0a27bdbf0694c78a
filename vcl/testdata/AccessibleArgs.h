#pragma once
// For the screen-reader tests: the arguments and answers of IAccessible as a
// reader passes and takes them.
#include <windows.h>
#include <oleacc.h>

#include <string>

namespace testacc {

// The child `id` (CHILDID_SELF for the object itself) as a VARIANT.
inline VARIANT Child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// A returned string, freed.
inline std::wstring Take(BSTR b) {
    std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
    SysFreeString(b);
    return s;
}

}  // namespace testacc
