// The stand-in for the symbol font: what the command-button captions look
// like once it is installed, when it is left alone, and the font file itself.
#include "vcl/FontSubst.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vcl/Graphics.h"

namespace {

std::string SourcePath(const std::string& relative) {
    const char* root = std::getenv("KV_SOURCE_DIR");
    return (root ? std::string(root) : std::string("..")) + "/" + relative;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& FontFile() {
    static const std::string bytes = ReadFile(SourcePath("resources/symfont/KvarnisSymbols.ttf"));
    return bytes;
}

// A 32-bit top-down DIB the size of a command button's neighbourhood, filled
// with one colour.
class Surface {
public:
    static constexpr int kSize = 32;
    explicit Surface(COLORREF background) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kSize;
        bi.bmiHeader.biHeight = -kSize;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all{0, 0, kSize, kSize};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return dc_; }
    // Pixels as 0x00RRGGBB.
    std::vector<uint32_t> Pixels() const {
        GdiFlush();
        std::vector<uint32_t> out(bits_, bits_ + kSize * kSize);
        for (uint32_t& p : out) p &= 0xFFFFFF;
        return out;
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// Draws one caption character the way the command buttons do: a symbol-set
// font, its byte as the character code, transparent background, font colour,
// DT_NOCLIP from the caption origin.
std::vector<uint32_t> DrawCaption(TFont& font, char ch, COLORREF background = RGB(255, 255, 255)) {
    Surface s(background);
    HGDIOBJ old = SelectObject(s.Dc(), font.Handle());
    SetBkMode(s.Dc(), TRANSPARENT);
    SetTextColor(s.Dc(), static_cast<COLORREF>(ColorToRGB(font.Color())));
    const wchar_t text = static_cast<wchar_t>(static_cast<unsigned char>(ch));
    RECT r{3, 4, Surface::kSize, Surface::kSize};
    DrawTextW(s.Dc(), &text, 1, &r, DT_NOCLIP);
    SelectObject(s.Dc(), old);
    return s.Pixels();
}

void SetUpButtonFont(TFont& font, int characterHeight, TColor color = clBlack) {
    font.SetName("Wingdings");
    font.SetCharset(SYMBOL_CHARSET);
    font.SetHeight(-characterHeight);
    font.SetColor(color);
}

struct Ink {
    int count = 0;
    int top = Surface::kSize, bottom = -1;
};

Ink InkOf(const std::vector<uint32_t>& pixels, uint32_t background) {
    Ink ink;
    for (int i = 0; i < static_cast<int>(pixels.size()); ++i) {
        if (pixels[i] == background) continue;
        ++ink.count;
        ink.top = std::min(ink.top, i / Surface::kSize);
        ink.bottom = std::max(ink.bottom, i / Surface::kSize);
    }
    return ink;
}

int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

std::string FaceSelectedFor(TFont& font) {
    Surface s(RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(s.Dc(), font.Handle());
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(s.Dc(), LF_FACESIZE, face);
    SelectObject(s.Dc(), old);
    std::string out;
    for (const wchar_t* p = face; *p; ++p) out.push_back(static_cast<char>(*p));  // face names are ASCII here
    return out;
}

// Whether the face "Kvarnis Symbols" is to be had right now. Each call asks
// with a height not asked for before: Wine answers a request it has seen from
// its cache, even after fonts were added.
bool StandInFaceFound() {
    static int height = 100;
    TFont font;
    font.SetName(symfont::kStandInFace);
    font.SetCharset(SYMBOL_CHARSET);
    font.SetHeight(-(++height));
    return FaceSelectedFor(font) == symfont::kStandInFace;
}

int CALLBACK CountFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    ++*reinterpret_cast<int*>(found);
    return 0;
}

// Whether the system has a font family of that name.
bool FaceInstalled(const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    HDC dc = GetDC(nullptr);
    int found = 0;
    EnumFontFamiliesExW(dc, &lf, CountFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found > 0;
}

// A registration lasts as long as the process (Wine's removal of a memory
// font leaves it in place), so what must start from a process that has none
// runs in a child process of its own: these count the failed checks and exit
// with that count.
int failures = 0;
void Check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::fprintf(stderr, "failed: %s\n", what.c_str());
}

[[noreturn]] void NotNeededOrUnusableRegistersNothingThenAGoodFontDoes() {
    const std::string& good = FontFile();
    std::string damaged = good;
    for (size_t i = 12; i < damaged.size(); i += 7) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    struct Case { const char* what; bool needed; std::string file; };
    const Case cases[] = {
        {"not needed", false, good},
        {"no font", true, std::string()},
        {"first half of the font", true, good.substr(0, good.size() / 2)},
        {"damaged font", true, damaged},
        {"not a font", true, std::string(400, 'x')},
    };
    Check(!good.empty(), "the committed font file is there");
    Check(!StandInFaceFound(), "nothing registered at the start");
    for (const Case& c : cases) {
        const std::string w = std::string(c.what) + ": ";
        Check(!symfont::InstallStandIn(c.needed, c.file), w + "the call reports no stand-in");
        Check(!symfont::StandInInstalled(), w + "no stand-in in place");
        Check(!StandInFaceFound(), w + "no font registered");
        Check(SubstitutedFontFace("Wingdings") == "Wingdings", w + "Wingdings keeps its face");
        TFont font;
        SetUpButtonFont(font, 19);
        Check(FaceSelectedFor(font) != symfont::kStandInFace, w + "a Wingdings font is not the stand-in");
    }
    // The probe: a face that is not there comes back as some other font
    // (Wine gives a symbol font of its own), which does not count.
    struct Probe { const char* face; bool has; };
    const Probe before[] = {{"No Such Face Here", false}, {"Tahoma", false}, {symfont::kStandInFace, false}};
    for (const Probe& p : before)
        Check(symfont::FontHasCommandSymbols(p.face) == p.has, std::string("before: probe of ") + p.face);

    Check(symfont::InstallStandIn(true, good), "then the good font is installed");
    Check(StandInFaceFound(), "and registered");
    Check(symfont::FontHasCommandSymbols(symfont::kStandInFace), "and has the seven pictures");
    Check(!symfont::FontHasCommandSymbols("No Such Face Here"), "a missing face still has none");
    std::exit(failures);
}

TEST(SymbolFontStandInProcess, NotNeededOrUnusableMeansNothingIsRegisteredAndWingdingsStays) {
    EXPECT_EXIT(NotNeededOrUnusableRegistersNothingThenAGoodFontDoes(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void StartUpCallEndsAsItsFindingsSay() {
    // This test program carries no resources; kvarnis.exe does. Either way
    // the start-up call must end in the state its two findings call for.
    const bool needed = !symfont::FontHasCommandSymbols("Wingdings");
    const bool embedded = !symfont::EmbeddedSymbolFont().empty();
    InstallSymbolFontStandIn();
    const bool expected = needed && embedded;
    Check(symfont::StandInInstalled() == expected, "installed exactly when needed and embedded");
    Check(StandInFaceFound() == expected, "registered exactly when installed");
    Check(SubstitutedFontFace("Wingdings") == (expected ? "Kvarnis Symbols" : "Wingdings"), "the face used");
    std::exit(failures);
}

TEST(SymbolFontStandInProcess, StartUpCallInstallsExactlyWhenWingdingsLacksThePicturesAndTheExeCarriesTheFont) {
    EXPECT_EXIT(StartUpCallEndsAsItsFindingsSay(), ::testing::ExitedWithCode(0), "");
}

class SymbolFontStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(FontFile().empty()) << "the committed font file was not found";
        symfont::RemoveStandIn();
    }
    void TearDown() override { symfont::RemoveStandIn(); }
};

TEST_F(SymbolFontStandIn, WingdingsCaptionsDrawSevenDistinctPicturesNotTheMissingGlyphBox) {
    ASSERT_TRUE(symfont::InstallStandIn(true, FontFile()));
    EXPECT_TRUE(symfont::StandInInstalled());
    EXPECT_TRUE(symfont::FontHasCommandSymbols(symfont::kStandInFace));

    for (int height : {16, 19}) {
        SCOPED_TRACE("character height " + std::to_string(height));
        TFont font;
        SetUpButtonFont(font, height);
        EXPECT_EQ(font.Name(), "Wingdings");  // the description keeps its font
        EXPECT_EQ(FaceSelectedFor(font), "Kvarnis Symbols");

        const std::vector<uint32_t> box = DrawCaption(font, 'A');  // a character the font lacks
        std::map<char, std::vector<uint32_t>> drawn;
        for (char ch : symfont::kCommandSymbols) {
            SCOPED_TRACE(std::string("caption ") + ch);
            drawn[ch] = DrawCaption(font, ch);
            const Ink ink = InkOf(drawn[ch], 0xFFFFFF);
            EXPECT_GT(ink.count, 25);
            // A picture that fills the cell, not a speck or a line.
            EXPECT_GE(ink.bottom - ink.top + 1, height * 3 / 5);
            EXPECT_GT(DifferingPixels(drawn[ch], box), 15);
        }
        for (char a : symfont::kCommandSymbols)
            for (char b : symfont::kCommandSymbols)
                if (a < b) EXPECT_GT(DifferingPixels(drawn[a], drawn[b]), 15) << a << " and " << b;
    }
}

TEST_F(SymbolFontStandIn, CaptionIsDrawnInTheFontColourSoTheHoverColourShows) {
    ASSERT_TRUE(symfont::InstallStandIn(true, FontFile()));
    struct Case { TColor color; uint32_t rgb; COLORREF background; };
    const Case cases[] = {
        {clYellow, 0xFFFF00, RGB(0, 0, 0)},        // hovered, on the dark end of the face
        {clYellow, 0xFFFF00, RGB(128, 128, 128)},  // on the middle of the gradient
        {clBlack, 0x000000, RGB(255, 255, 255)},   // after the pointer left
        {clRed, 0xFF0000, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        TFont font;
        SetUpButtonFont(font, 19, c.color);
        for (char ch : symfont::kCommandSymbols) {
            const std::vector<uint32_t> px = DrawCaption(font, ch, c.background);
            int exact = 0;
            for (uint32_t p : px) exact += p == c.rgb;
            // Solid strokes: whole pixels in exactly the font colour.
            EXPECT_GE(exact, 12) << "caption " << ch << " colour " << std::hex << c.rgb;
        }
    }
}

TEST_F(SymbolFontStandIn, OnlyWingdingsIsSubstitutedAndOnlyWhileInstalled) {
    ASSERT_TRUE(symfont::InstallStandIn(true, FontFile()));
    struct Case { const char* name; const char* face; };
    const Case cases[] = {{"Wingdings", "Kvarnis Symbols"}, {"WINGDINGS", "Kvarnis Symbols"},
                          {"wingdings", "Kvarnis Symbols"}, {"Wingdings 2", "Wingdings 2"},
                          {"Arial", "Arial"}, {"MS Sans Serif", "MS Sans Serif"}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(SubstitutedFontFace(c.name), c.face) << c.name;

    // Calling again while installed changes nothing; turning it off gives
    // new Wingdings fonts their own face again.
    EXPECT_TRUE(symfont::InstallStandIn(true, FontFile()));
    InstallSymbolFontStandIn();
    EXPECT_TRUE(symfont::StandInInstalled());
    EXPECT_EQ(SubstitutedFontFace("Wingdings"), "Kvarnis Symbols");
    symfont::RemoveStandIn();
    EXPECT_FALSE(symfont::StandInInstalled());
    EXPECT_EQ(SubstitutedFontFace("Wingdings"), "Wingdings");
    TFont font;
    SetUpButtonFont(font, 19);
    LOGFONTW lf{};
    ASSERT_NE(GetObjectW(font.Handle(), sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, L"Wingdings");
    // Where a Wingdings is installed (with the pictures or without them) GDI
    // gives it; where there is none, the registration that Wine keeps for the
    // process is the nearest match.
    if (!FaceInstalled(L"Wingdings")) GTEST_SKIP() << "no Wingdings here";
    EXPECT_NE(FaceSelectedFor(font), "Kvarnis Symbols");
}

// ---- the committed font file ----

uint32_t U32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}
uint16_t U16(const std::string& s, size_t at) { return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1])); }

uint32_t Checksum(const std::string& s, size_t at, size_t length) {
    std::string padded = s.substr(at, length);
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4) sum += U32(padded, i);
    return sum;
}

// The glyph a format 4 subtable at `at` gives for `code` (0: none).
uint16_t Format4Glyph(const std::string& s, size_t at, uint16_t code) {
    const uint16_t segments = U16(s, at + 6) / 2;
    const size_t ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                 offsets = deltas + 2 * segments;
    for (uint16_t i = 0; i < segments; ++i) {
        if (code > U16(s, ends + 2 * i)) continue;
        if (code < U16(s, starts + 2 * i)) return 0;
        const uint16_t rangeOffset = U16(s, offsets + 2 * i);
        if (rangeOffset == 0) return uint16_t(code + U16(s, deltas + 2 * i));
        const size_t glyphAt = offsets + 2 * i + rangeOffset + 2 * (code - U16(s, starts + 2 * i));
        const uint16_t g = U16(s, glyphAt);
        return g ? uint16_t(g + U16(s, deltas + 2 * i)) : 0;
    }
    return 0;
}

TEST(SymbolFontFile, WellFormedSymbolFontWithTheSevenPicturesAtTheSymbolCodes) {
    const std::string& f = FontFile();
    ASSERT_GE(f.size(), 12u);
    ASSERT_EQ(U32(f, 0), 0x00010000u) << "TrueType outlines";
    const uint16_t numTables = U16(f, 4);
    ASSERT_GE(f.size(), 12u + 16u * numTables);
    std::map<std::string, std::pair<size_t, size_t>> tables;
    for (uint16_t i = 0; i < numTables; ++i) {
        const size_t rec = 12 + 16 * i;
        const std::string tag = f.substr(rec, 4);
        const size_t offset = U32(f, rec + 8), length = U32(f, rec + 12);
        ASSERT_LE(offset + length, f.size()) << tag;
        uint32_t sum = Checksum(f, offset, length);
        if (tag == "head") sum -= U32(f, offset + 8);  // counted without its adjustment
        EXPECT_EQ(sum, U32(f, rec + 4)) << "checksum of " << tag;
        tables[tag] = {offset, length};
    }
    for (const char* tag : {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"})
        ASSERT_TRUE(tables.count(tag)) << tag;
    EXPECT_EQ(Checksum(f, 0, f.size()), 0xB1B0AFBAu) << "whole-file checksum adjustment";

    // The symbol character set: code page bit 31, and the Windows symbol
    // cmap without a Unicode one beside it.
    const size_t os2 = tables["OS/2"].first;
    EXPECT_NE(U32(f, os2 + 78) & 0x80000000u, 0u);
    const size_t cmap = tables["cmap"].first;
    size_t symbol = 0;
    for (uint16_t i = 0; i < U16(f, cmap + 2); ++i) {
        const size_t rec = cmap + 4 + 8 * i;
        EXPECT_FALSE(U16(f, rec) == 3 && U16(f, rec + 2) == 1) << "a Unicode cmap makes it a text font";
        if (U16(f, rec) == 3 && U16(f, rec + 2) == 0) symbol = cmap + U32(f, rec + 4);
    }
    ASSERT_NE(symbol, 0u) << "no Windows symbol cmap";
    ASSERT_EQ(U16(f, symbol), 4);

    const size_t head = tables["head"].first, loca = tables["loca"].first, glyf = tables["glyf"].first;
    const bool longLoca = U16(f, head + 50) == 1;
    auto glyphLength = [&](uint16_t g) -> size_t {
        return longLoca ? U32(f, loca + 4 * (g + 1)) - U32(f, loca + 4 * g)
                        : 2 * (U16(f, loca + 2 * (g + 1)) - U16(f, loca + 2 * g));
    };
    auto glyphOffset = [&](uint16_t g) -> size_t { return longLoca ? U32(f, loca + 4 * g) : 2 * U16(f, loca + 2 * g); };
    const uint16_t numGlyphs = U16(f, tables["maxp"].first + 4);
    std::map<uint16_t, char> owner;
    for (char ch : symfont::kCommandSymbols) {
        const uint16_t code = static_cast<uint8_t>(ch);
        const uint16_t g = Format4Glyph(f, symbol, uint16_t(0xF000 + code));
        ASSERT_GT(g, 0) << "no glyph at U+F0" << std::hex << code;
        ASSERT_LT(g, numGlyphs);
        EXPECT_EQ(Format4Glyph(f, symbol, code), g) << "the plain code maps to the same picture";
        EXPECT_TRUE(owner.emplace(g, ch).second) << ch << " shares its glyph with " << owner[g];
        ASSERT_GT(glyphLength(g), 10u) << ch;
        EXPECT_GT(static_cast<int16_t>(U16(f, glyf + glyphOffset(g))), 0) << ch << " has no outline";
    }
    EXPECT_EQ(Format4Glyph(f, symbol, 0xF041), 0) << "A is not one of the pictures";

    // The family the stand-in asks for, under the Windows symbol encoding.
    const size_t name = tables["name"].first;
    const size_t strings = name + U16(f, name + 4);
    bool family = false;
    for (uint16_t i = 0; i < U16(f, name + 2); ++i) {
        const size_t rec = name + 6 + 12 * i;
        if (U16(f, rec) != 3 || U16(f, rec + 2) != 0 || U16(f, rec + 6) != 1) continue;
        std::string text;
        for (size_t k = 0; k < U16(f, rec + 8); k += 2) text.push_back(f[strings + U16(f, rec + 10) + k + 1]);
        family = family || text == symfont::kStandInFace;
    }
    EXPECT_TRUE(family);

    // The resource script embeds this file under the name the program looks for.
    const std::string rc = ReadFile(SourcePath("resources/symfont.rc"));
    EXPECT_NE(rc.find("KVARNIS_SYMBOLS RCDATA \"symfont/KvarnisSymbols.ttf\""), std::string::npos);
}

}  // namespace
