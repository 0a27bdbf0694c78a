// The check of a file read in pieces says what the check of the file whole in
// memory says, wherever the pieces end and whichever lines are too long to
// hold: on the fixtures, on lines across the edges of pieces (breaks, UTF-8
// and DOS letters, Ctrl-Z) and on files past the table's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Check.h"
#include "Import.h"
#include "Directory.h"
#include "MemorySource.h"
#include "TestFiles.h"

namespace {

using kvtel::testfiles::ReadFile;
using kvtel::testfiles::SourceDir;

// Pieces of these sizes, lines held whole up to these lengths.
const size_t Chunks[] = {1, 2, 3, 5, 64, 1000, size_t(1) << 18};
const size_t LongLines[] = {0, 1, 10, 11, 131, 200, 300, size_t(16) << 20};

void ExpectSame(const std::string& what, const std::string& bytes, const size_t* chunks, size_t chunkCount,
                const size_t* longLines, size_t longCount) {
    const kvtel::TCheckOutput whole = kvtel::CheckBytes("f", bytes);
    for (size_t c = 0; c < chunkCount; ++c)
        for (size_t l = 0; l < longCount; ++l) {
            kvtel::TMemorySource in(bytes);
            const kvtel::TCheckOutput pieced = kvtel::CheckSource("f", in, {longLines[l], chunks[c]});
            ASSERT_EQ(pieced.Text, whole.Text) << what << ", pieces of " << chunks[c] << ", held up to " << longLines[l];
            ASSERT_EQ(pieced.Status, whole.Status) << what;
        }
}

void ExpectSame(const std::string& what, const std::string& bytes) {
    ExpectSame(what, bytes, Chunks, std::size(Chunks), LongLines, std::size(LongLines));
}

std::string Cp1251(std::string_view utf8Cyrillic) {
    std::string out;  // А..я and Ё, ё only
    for (size_t i = 0; i < utf8Cyrillic.size(); ++i) {
        const auto b = uint8_t(utf8Cyrillic[i]);
        if (b < 0x80) { out += char(b); continue; }
        const char32_t c = char32_t(((b & 0x1F) << 6) | (uint8_t(utf8Cyrillic[++i]) & 0x3F));
        out += c == 0x401 ? '\xA8' : c == 0x451 ? '\xB8' : char(c - 0x410 + 0xC0);
    }
    return out;
}

TEST(PiecedCheck, FixturesAsWhole) {
    for (const auto& e : std::filesystem::directory_iterator(SourceDir() + "/teltool/testdata"))
        if (e.path().extension() == ".txt") ExpectSame(e.path().filename().string(), ReadFile(e.path().string()));
}

TEST(PiecedCheck, LinesAcrossTheEdgesOfPieces) {
    const std::string ok = Cp1251("23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.");
    const std::string longAddress = Cp1251("23-45-67 К ") + std::string(400, '\xC4') + Cp1251(" ИВАНОВ И.И.");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one CR", "\r"},
        {"LFs alone", "\n\n\n"},
        {"CR LF at every place", ok + "\r\n" + ok + "\r\n\r\n" + ok + "\n\r" + ok},
        {"a break of LF inside", ok + "\n" + ok + "\n" + ok + "\r\n" + ok + "\r\n"},
        {"a long line with LFs", longAddress + "\n" + longAddress + "\n\n" + ok + "\r\n" + longAddress},
        {"a long line that ends the file", ok + "\r\n" + longAddress},
        {"a long line first after a CR LF", ok + "\r\n\n" + longAddress + "\r\n"},
        {"UTF-8 in a long line", ok + "\r\n" + "23-45-67 К " + std::string(300, 'A') + " ИВАНОВ И.И.\r\n" +
                                    "23-45-67 К ЁЛКИНА " + std::string(200, 'B') + " ЁЖИКОВ Ё.Ё.\r\n"},
        {"UTF-8 cut short in a long line", "23-45-67 К " + std::string(300, 'A') + "\xD0\r\n" +
                                               "23-45-67 К " + std::string(300, 'A') + "\xE2\x82\r\n" +
                                               "23-45-67 К " + std::string(300, 'A') + "\xE2\x82\xAC\xAC\r\n"},
        // Valid UTF-8 whose bytes also make a run of DOS letters (found by the fuzzer).
        {"UTF-8 that looks like DOS letters too, in a long line",
         "23-45-67 К " + std::string(300, 'A') + " \xF1\xA8\x89\xA8 ИВАНОВ И.И.\r\n"},
        {"DOS letters in a long line", "23-45-67 \x8A " + std::string(300, '\x8F') + " \xA8\xA2\xA0\xAD\xAE\xA2 \x88.\x88.\r\n" +
                                           longAddress + "\r\n"},
        {"Ctrl-Z inside a long line", longAddress + "\x1A" + ok + "\r\n"},
        {"Ctrl-Z after a CR", ok + "\r\x1A" + ok},
        {"Ctrl-Z last", ok + "\r\n\x1A"},
        {"Ctrl-Z first", "\x1A" + ok},
        {"control, lower case, blanks", Cp1251("23-45-67 к ленина 5 иванов и.и.  \r\n") + ok + "\t\0\r\n"},
        {"duplicates far apart", ok + "\r\n" + longAddress + "\r\n" + ok + "\n" + ok + "\r\n" + longAddress + "\r\n"},
        {"short lines", "1\r\n----------\r\n          \r\n12345678901\r\n"},
    };
    for (const auto& c : cases) ExpectSame(c.what, c.bytes);
}

// The table's end: the entries left out are counted over loads of their own
// (more than a table of them here), wherever the pieces end.
TEST(PiecedCheck, PastTheTable) {
    ASSERT_EQ(MaxDirLines, 200000);
    const std::string dir = ReadFile(KV_TEL_DIR200K);
    const std::string entry = Cp1251("23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.\r\n");
    const std::string longEntry = Cp1251("23-45-67 К ") + std::string(500, '\xC4') + "\n" + Cp1251(" ИВАНОВ И.И.\r\n");
    const size_t chunks[] = {4096};
    const size_t longLines[] = {100};
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the table full, nothing past", dir},
        {"one past, and short lines", dir + "----\r\n" + entry + "\r\n"},
        {"a long entry left out", dir + longEntry + entry},
        {"a Ctrl-Z past the table", dir + entry + "\x1A" + entry},
        {"two tables and more past", dir + dir + dir.substr(0, 1000) + longEntry},
    };
    for (const auto& c : cases) {
        ExpectSame(c.what, c.bytes, chunks, std::size(chunks), longLines, std::size(longLines));
        kvtel::TMemorySource in(c.bytes);  // as the tool reads a file
        EXPECT_EQ(kvtel::CheckSource("f", in).Text, kvtel::CheckBytes("f", c.bytes).Text) << c.what;
    }
}

}  // namespace

namespace {

// Export read in pieces: the same CSV and messages wherever the pieces end;
// a line too long to hold is left out and named, the rest exported.
TEST(PiecedExport, SameAsWholeAndTooLongLinesNamed) {
    const std::string ok = Cp1251("23-45-67 К ЛЕНИНА 5-12 ИВАНОВ И.И.");
    const std::string bytes = ok + "\r\n" + ok + "\n" + Cp1251("34-56-78 О ШКОЛА 5\r\n----\r\n") + ok + "\r\x1A" + ok;
    const kvtel::TExportOutput whole = kvtel::ExportBytes("f", bytes, ';');
    EXPECT_EQ(whole.Messages,
              "f:2: lf-break: перевод строки LF без CR: программа делит строки только по CR, и следующая строка "
              "продолжает эту; сохраните файл с концами строк CR LF\n"
              "f:4: short: строка из 4 символов (не длиннее 10) не считается записью и пропускается\n"
              "f:6: ctrl-z: Ctrl-Z: программа дальше не читает; остальное не выгружено\n");
    for (const size_t chunk : Chunks) {
        kvtel::TMemorySource in(bytes);
        const kvtel::TExportOutput pieced = kvtel::ExportSource("f", in, ';', {size_t(1) << 20, chunk});
        EXPECT_EQ(pieced.Csv, whole.Csv) << chunk;
        EXPECT_EQ(pieced.Messages, whole.Messages) << chunk;
        EXPECT_EQ(pieced.Status, whole.Status) << chunk;
    }
    const std::string longLine = Cp1251("23-45-67 К ") + std::string(300, '\xC4') + "\n" + Cp1251(" ИВАНОВ И.И.");
    const std::string withLong = ok + "\r\n" + longLine + "\r\n" + ok + "\r\n";
    kvtel::TMemorySource in(withLong);
    const kvtel::TExportOutput out = kvtel::ExportSource("f", in, ';', {100, 7});
    EXPECT_EQ(out.Messages,
              "f:2: cut: строка из 324 байт: выгрузка берёт строки не длиннее 100 байт; строка не выгружена\n"
              "f:2: lf-break: перевод строки LF без CR: программа делит строки только по CR, и следующая строка "
              "продолжает эту; сохраните файл с концами строк CR LF\n");
    EXPECT_EQ(out.Status, 1);
    EXPECT_EQ(std::count(out.Csv.begin(), out.Csv.end(), '\n'), 3) << out.Csv;  // the header and two entries
}

}  // namespace
