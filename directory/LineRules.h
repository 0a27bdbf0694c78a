#pragma once
// The loader's line rules read straight, one character at a time, for the
// tests and the fuzzer to compare the loader against: a line ends at CR, an
// LF right after a CR is part of the break, Ctrl-Z ends the file, the body
// runs at least once, lines over 10 characters are kept, cut to 130.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> ReferenceLines(std::string_view bytes) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t end = std::min(bytes.find('\x1A'), bytes.size());
    do {
        std::string line;
        while (i < end && bytes[i] != '\r') line += bytes[i++];
        if (i < end) {
            ++i;  // the CR
            if (i < end && bytes[i] == '\n') ++i;
        }
        if (line.size() > 10) out.push_back(line.substr(0, 130));
    } while (i < end);
    return out;
}
