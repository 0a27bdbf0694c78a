#pragma once
// The tool's tests write their texts in UTF-8: the same text in
// Windows-1251, as a directory holds it.
#include <gtest/gtest.h>

#include <string>

#include "Text.h"

namespace kvtel::testtext {

inline std::string W(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        uint8_t b = 0;
        EXPECT_TRUE(kvtel::NextUtf8(utf8, i, c) && kvtel::ToCp1251(c, b)) << utf8;
        out += char(b);
    }
    return out;
}

}  // namespace kvtel::testtext
