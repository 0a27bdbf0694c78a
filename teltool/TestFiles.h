#pragma once
// Files for the tool's tests: the source tree, and a file read whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kvtel::testfiles {

inline std::string SourceDir() {
    const char* s = std::getenv("KV_SOURCE_DIR");
    return s ? s : "..";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kvtel::testfiles
