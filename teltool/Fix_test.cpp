// fix on hand-made directories (testdata/make_fixtures.py): every
// mechanical fault mended, a line without one as it was, what needs a
// person listed by the mended text's lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "Check.h"
#include "Fix.h"
#include "TestFiles.h"
#include "TestText.h"
#include "Text.h"

namespace {

using testing::HasSubstr;
using kvtel::testfiles::ReadFile;
using kvtel::testfiles::SourceDir;

std::string Fixture(const std::string& name) { return ReadFile(SourceDir() + "/teltool/testdata/" + name); }

std::string Padded(std::string s) {
    s.append(64, '\0');
    return s;
}

kvtel::TFixOutput Fix(const std::string& bytes, bool keepYo = false) {
    const std::string p = Padded(bytes);
    return kvtel::FixBytes("in.txt", "out.txt", std::string_view(p.data(), bytes.size()), keepYo);
}

// The lines of a text, each with its break.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    for (size_t at = 0; at < s.size();) {
        size_t end = s.find_first_of("\r\n", at);
        if (end == std::string::npos) end = s.size();
        else end += s.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        out.push_back(s.substr(at, end - at));
        at = end;
    }
    return out;
}

using kvtel::testtext::W;

TEST(Fix, EveryMechanicalFaultMended) {
    const std::string before = Fixture("fix-all.txt");
    const auto out = Fix(before);
    EXPECT_EQ(out.Status, 0) << out.Messages;
    const std::vector<std::string> want = {
        "23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.\r\n",   // no fault
        "23-45-69 К ЛЕНИНА 5-14 СИДОРОВ С.С.\r\n",  // UTF-8
        "23-45-70 К ЛЕНИНА 5-15 КУЗНЕЦОВ К.К.\r\n", // DOS 866
        "23-45-68 К ЛЕНИНА 5-13 ПЕТРОВ П.П.\r\n",   // LF alone
        "34-56-78 О ШКОЛА 5 СОВЕТСКАЯ 10\r\n",      // CR alone
        "23-45-71 К ЛЕНИНА 5-16 ОРЛОВ О.О.\r\n",    // lower case
        "23-45-72 К ЛЕНИНА 5-17 ЖУКОВ Ж.Ж.\r\n",    // Latin K in column 10
        "23-45-73 К РУССКАЯ 44А-108 МОРОЗОВА Т.С.\r\n",  // Latin look-alikes
        "23-45-74 К ЛЕНИНА 5-18 СЕМЕНОВ С.С.\r\n",  // «Ё»
        "23-45-75 К ЛЕНИНА 5-19 БЕЛОВ Б.Б.\r\n",    // trailing blanks
        "23-45-76 К ЛЕНИНА 5-20 ГРОМОВ Г.Г.\r\n",   // a tab
        "34-56-79 О IBM СОВЕТСКАЯ 1\r\n",           // a Latin word alone: no fault
        "----------\r\n",                            // no entry
        "34-56-78 О ШКОЛА 5 СОВЕТСКАЯ 10\r\n",      // no fault
    };
    std::vector<std::string> wanted;
    for (const std::string& l : want) wanted.push_back(W(l));
    EXPECT_EQ(Lines(out.Directory), wanted);
    // The lines without a fault are the file's own bytes.
    const std::vector<std::string> lines = Lines(before);
    for (size_t i : {0, 11, 12, 13}) EXPECT_EQ(lines[i], wanted[i]) << i;
    EXPECT_THAT(out.Messages, HasSubstr("in.txt: исправлено строк: utf8 1, cp866 1, lf-break 2, control 1, lower-case 1, "
                                        "kind 1, latin-mix 1, yo 1, trailing-blank 1; проверка исправленного текста "
                                        "ошибок не нашла\n"));
    const std::string p = Padded(out.Directory);
    EXPECT_EQ(kvtel::CheckBytes("out.txt", std::string_view(p.data(), out.Directory.size())).Status, 0);
    // What fix passes, it leaves as it is.
    const auto again = Fix(out.Directory);
    EXPECT_EQ(again.Directory, out.Directory);
    EXPECT_THAT(again.Messages, HasSubstr("in.txt: исправлено строк 0;"));
}

TEST(Fix, KeepYo) {
    const std::string line = W("23-45-74 К ЛЕНИНА 5-18 СЕМЁНОВ С.С.\r\n");
    EXPECT_EQ(Fix(line, true).Directory, line);
    EXPECT_EQ(Fix(line, false).Directory, W("23-45-74 К ЛЕНИНА 5-18 СЕМЕНОВ С.С.\r\n"));
}

// What needs a person is listed as the check lists it, by the lines of the
// mended text; what follows a Ctrl-Z stays as it was.
TEST(Fix, WhatItCannotMendIsListed) {
    const std::string before = Fixture("fix-left.txt");
    const auto out = Fix(before);
    EXPECT_EQ(out.Status, 1);
    for (const char* s : {"out.txt:2: no-name:", "out.txt:3: number-area:", "out.txt:4: kind-early:", "out.txt:6: ctrl-z:",
                          "in.txt: исправлено строк: lower-case 1; остались ошибки"})
        EXPECT_THAT(out.Messages, HasSubstr(s));
    const size_t z = before.find('\x1A');
    EXPECT_EQ(out.Directory.substr(out.Directory.find('\x1A')), before.substr(z));
}

// A line whose recoded text would still look like the encoding it was read
// in (here bytes that only look like DOS letters, found by the fuzzer) is
// left as it is: fix of fix's text changes nothing.
TEST(Fix, ALineThatWouldLookTheSameRecodedIsLeftAsItIs) {
    const std::string line = "\xA0\xA0\xA0\xA0\xF6\xFF\xF2\x5B\xE8\r\n";
    const auto once = Fix(line);
    EXPECT_EQ(once.Directory, line);
    EXPECT_EQ(once.Status, 0) << once.Messages;
    EXPECT_EQ(Fix(once.Directory).Directory, once.Directory);
}

}  // namespace
