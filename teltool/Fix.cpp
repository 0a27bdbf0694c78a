// Each mend is one the check names and that needs no judgement: the text of
// a line is never moved, only bytes replaced, its break made CR LF and the
// blanks at the end of a subscriber line dropped.
#include "Fix.h"

#include <vector>

#include "../common/Isa.h"
#include "Check.h"
#include "Directory.h"
#include "Findings.h"
#include "LineFacts.h"
#include "Text.h"

namespace kvtel {

namespace {

enum TMend { MendUtf8, MendCp866, MendLineEnd, MendControl, MendLower, MendKind, MendLatin, MendYo_,
             MendTrailing, MendCount };
const char* const MendCode[MendCount] = {"utf8", "cp866", "lf-break", "control", "lower-case", "kind",
                                         "latin-mix", "yo", "trailing-blank"};

// text in Windows-1251 from its characters; false (text unchanged) when
// one has no byte there.
template <class Next>
bool Recode(std::string& text, Next next) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        if (!next(text, i, c)) return false;
        if (c == 0xFEFF) continue;  // UTF-8's byte-order mark
        uint8_t b;
        if (!ToCp1251(c, b)) return false;
        out += char(b);
    }
    text = std::move(out);
    return true;
}

bool IsControl(uint8_t b) { return (b < 0x20 && b != 0x1A) || b == 0x7F || b == 0x98; }

// The line recoded, where the result no longer looks like the encoding it
// was read in: a text encoded twice, or bytes that only look like it, would
// otherwise be recoded again by the next fix, and again. Left as it is, the
// line stays a finding for the keeper.
template <class Next>
bool RecodeOnce(std::string& line, bool (*looks)(std::string_view), Next next) {
    std::string recoded = line;
    if (!Recode(recoded, next) || looks(recoded)) return false;
    line = std::move(recoded);
    return true;
}

// Mends one line (without its break); counts by kind what it changed.
void MendLine(std::string& line, bool keepYo, int (&count)[MendCount]) {
    if (LooksUtf8(line)) {
        if (RecodeOnce(line, LooksUtf8, [](const std::string& s, size_t& i, char32_t& c) { return NextUtf8(s, i, c); }))
            ++count[MendUtf8];
    } else if (LooksCp866(line)) {
        if (RecodeOnce(line, LooksCp866, [](const std::string& s, size_t& i, char32_t& c) {
                c = FromCp866(uint8_t(s[i++]));
                return true;
            }))
            ++count[MendCp866];
    }
    // A line the loader drops is no entry: left as it is.
    if (line.size() <= size_t(MinDirLineLength - 1)) return;
    bool control = false, lower = false;
    for (size_t i = 0; i < line.size(); ++i) {
        auto b = uint8_t(line[i]);
        if (IsControl(b)) line[i] = ' ', control = true, b = ' ';
        const auto upper = UpperCp1251(b);
        if (upper != b) line[i] = char(upper), lower = true;
    }
    count[MendControl] += control;
    count[MendLower] += lower;
    if (line[9] == 'K' || line[9] == 'O') {
        line[9] = line[9] == 'K' ? KindSubscriber : KindOrganization;
        ++count[MendKind];
    }
    int latin = MendLookAlikes(line, 10);
    if (line[9] == KindSubscriber) {
        // The line facts read up to ReadSlack - 1 bytes past the text.
        std::string padded = line;
        padded.append(ReadSlack, '\0');
        const kvsearch::TLineFacts f = kvsearch::LineFacts(padded.data(), int(line.size()));
        if (f.NameStart) latin += MendInitials(line, size_t(f.NameStart - 1));
    }
    count[MendLatin] += latin > 0;
    if (!keepYo) count[MendYo_] += MendYo(line, 0) > 0;
    if (line[9] == KindSubscriber) {
        size_t end = line.size();
        while (end > 10 && line[end - 1] == ' ') --end;
        if (line.size() - end >= 2) {
            line.resize(end);
            ++count[MendTrailing];
        }
    }
}

}  // namespace

TFixOutput FixBytes(std::string_view name, std::string_view shownAs, std::string_view bytes, bool keepYo) {
    int count[MendCount] = {};
    // What lies from a Ctrl-Z on would come back into the directory if it
    // went: it stays, and the check names it.
    const size_t end = std::min(bytes.find('\x1A'), bytes.size());
    std::string out;
    out.reserve(end + end / 16);
    std::string line;
    for (size_t at = 0; at < end;) {
        size_t stop = at;
        while (stop < end && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
        line.assign(bytes.data() + at, stop - at);
        MendLine(line, keepYo, count);
        out += line;
        if (stop == end) break;
        const bool crlf = bytes[stop] == '\r' && stop + 1 < end && bytes[stop + 1] == '\n';
        count[MendLineEnd] += !crlf;
        out += "\r\n";
        at = stop + (crlf ? 2 : 1);
    }
    out.append(bytes.substr(end));
    std::string padded = out;
    padded.append(ReadSlack, '\0');
    TCheckOutput check = CheckBytes(shownAs, std::string_view(padded.data(), out.size()));
    std::string summary = std::string(name) + ": исправлено строк";
    const char* sep = ": ";
    for (int k = 0; k < MendCount; ++k)
        if (count[k]) {
            summary += sep + std::string(MendCode[k]) + " " + std::to_string(count[k]);
            sep = ", ";
        }
    if (*sep == ':') summary += " 0";
    summary += check.Status ? "; остались ошибки, которые надо исправить вручную (выше)\n"
                            : "; проверка исправленного текста ошибок не нашла\n";
    return {std::move(out), std::move(check.Text) + summary, check.Status};
}

}  // namespace kvtel
