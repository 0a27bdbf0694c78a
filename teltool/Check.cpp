// The whole-file check: the program's loader splits the file and fills the
// table, and tells each line to a watch that judges it; the findings are
// numbered by the lines an editor shows.
#include "Check.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "EditorLines.h"
#include "Findings.h"
#include "Text.h"

namespace kvtel {

namespace {

// Lines by their text: each line's first occurrence. The lines are noted
// in file order while the file loads and looked up afterwards, many at once
// (the table's slots are fetched ahead: each is a miss of the cache).
class TSeenLines {
public:
    void Note(std::string_view text, uint64_t at) { lines_.push_back({text, at, Hash(text)}); }

    // {the start of a line, the start of the first line with its text}.
    std::vector<std::pair<uint64_t, uint64_t>> Repeats() {
        size_t size = 1024;
        while (size < 2 * lines_.size()) size *= 2;
        const size_t mask = size - 1;
        std::vector<TSlot> slots(size, {0, Empty});
        std::vector<std::pair<uint64_t, uint64_t>> repeats;
        constexpr size_t Ahead = 16;
        for (uint32_t k = 0; k < lines_.size(); ++k) {
            if (k + Ahead < lines_.size()) __builtin_prefetch(&slots[lines_[k + Ahead].Hash & mask]);
            const TLine& line = lines_[k];
            const auto tag = uint32_t(line.Hash >> 32);
            for (size_t i = line.Hash & mask;; i = (i + 1) & mask) {
                if (slots[i].Line == Empty) {
                    slots[i] = {tag, k};
                    break;
                }
                const TLine& other = lines_[slots[i].Line];
                if (slots[i].Tag == tag && other.Hash == line.Hash && other.Text == line.Text) {
                    repeats.push_back({line.At, other.At});
                    break;
                }
            }
        }
        return repeats;
    }

private:
    static constexpr uint32_t Empty = ~uint32_t(0);
    struct TLine {
        std::string_view Text;
        uint64_t At, Hash;
    };
    struct TSlot {
        uint32_t Tag, Line;  // part of the hash, and the line
    };
    static uint64_t Hash(std::string_view s) {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        for (; i < s.size(); ++i) h = (h ^ uint8_t(s[i])) * 0x94D049BB133111EBull;
        return h ^ (h >> 29);
    }
    std::vector<TLine> lines_;
};

class TCheckWatch final : public kvdir::TLineWatch {
public:
    explicit TCheckWatch(std::string_view bytes) : bytes_(bytes) {}

    void Line(const kvdir::TLineSeen& line) override {
        const std::string_view whole = bytes_.substr(line.Start, line.Length);
        JudgeBreaks(whole, line.Start, Findings);
        if (line.Slot == 0) {
            JudgeShort(whole, line.Start, Findings);
            return;
        }
        const std::string_view kept = DirLines[line.Slot];
        ++Accepted;
        Subscribers += kept[9] == KindSubscriber;
        Organizations += kept[9] == KindOrganization;
        JudgeLine(kept, whole, line.Start, Findings);
        // The table's text is the file's: a view of the file outlives the load.
        Seen.Note(whole.substr(0, kept.size()), line.Start);
    }

    void Ended(kvdir::TLoadEnd how, uint64_t at) override {
        End = how;
        EndAt = at;
    }

    std::vector<TFinding> Findings;
    TSeenLines Seen;
    uint64_t Accepted = 0, Subscribers = 0, Organizations = 0;
    kvdir::TLoadEnd End = kvdir::TLoadEnd::End;
    uint64_t EndAt = 0;

private:
    std::string_view bytes_;
};

// Counts the entries of a load without judging them.
class TCountWatch final : public kvdir::TLineWatch {
public:
    void Line(const kvdir::TLineSeen& line) override { Accepted += line.Slot != 0; }
    void Ended(kvdir::TLoadEnd how, uint64_t at) override {
        Full = how == kvdir::TLoadEnd::Full;
        At = at;
    }
    uint64_t Accepted = 0, At = 0;
    bool Full = false;
};

// Loads bytes, the table's overflow message being no error here.
template <class Watch>
void Load(std::string_view bytes, Watch& watch) {
    try {
        LoadDirectoryFromBytes(bytes, watch);
    } catch (const Exception&) {
        // DirectoryTruncatedMessage: the watch was told where.
    }
}

// The entries from rest on that the table has no room for.
uint64_t EntriesLeftOut(std::string_view rest) {
    uint64_t count = 0;
    for (;;) {
        TCountWatch w;
        Load(rest, w);
        count += w.Accepted;
        if (!w.Full) return count;
        rest = rest.substr(w.At);  // the entry left out starts the next load
    }
}

void AddEndFindings(const TCheckWatch& w, std::string_view bytes, std::vector<TFinding>& out) {
    if (w.End == kvdir::TLoadEnd::CtrlZ && w.EndAt + 1 < bytes.size()) {
        out.push_back({TKind::CtrlZ, true, w.EndAt,
                       "символ Ctrl-Z (0x1A): программа считает его концом файла и не читает "
                       "остальные " + std::to_string(bytes.size() - w.EndAt - 1) +
                           " байт; уберите его"});
    }
    if (w.End == kvdir::TLoadEnd::Full) {
        const uint64_t left = EntriesLeftOut(bytes.substr(w.EndAt));
        out.push_back({TKind::OverTable, true, w.EndAt,
                       "записи после " + std::to_string(MaxDirLines) + "-й не загружаются: эта и "
                       "ещё " + std::to_string(left - 1) + "; программа скажет «" +
                           Cp1251ToUtf8(DirectoryTruncatedMessage) + "»; разделите справочник"});
    }
}

void AddDuplicates(TCheckWatch& w, std::vector<TFinding>& out, TEditorLines& lines) {
    const auto repeats = w.Seen.Repeats();
    // The first occurrences' lines, asked for in file order.
    std::vector<uint64_t> firsts;
    for (const auto& d : repeats) firsts.push_back(d.second);
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
    std::unordered_map<uint64_t, uint64_t> lineOf;
    for (uint64_t at : firsts) lineOf[at] = lines.At(at);
    for (const auto& d : repeats)
        out.push_back({TKind::Duplicate, false, d.first,
                       "та же строка, что и строка " + std::to_string(lineOf[d.second]) +
                           ": поиск покажет её дважды"});
}

std::string Summary(std::string_view name, const TCheckWatch& w, const std::vector<TFinding>& all,
                    int& errors) {
    int byKind[KindCount] = {};
    int notes = 0;
    errors = 0;
    for (const TFinding& f : all) {
        ++byKind[int(f.Kind)];
        (f.Error ? errors : notes)++;
    }
    std::string s = std::string(name) + ": записей " + std::to_string(w.Accepted) + " (абонентов " +
                    std::to_string(w.Subscribers) + ", организаций " +
                    std::to_string(w.Organizations) + "); ошибок " + std::to_string(errors) +
                    ", замечаний " + std::to_string(notes);
    const char* sep = ": ";
    for (int k = 0; k < KindCount; ++k)
        if (byKind[k]) {
            s += sep + std::string(KindCode(TKind(k))) + " " + std::to_string(byKind[k]);
            sep = ", ";
        }
    return s + "\n";
}

}  // namespace

TCheckOutput CheckBytes(std::string_view name, std::string_view bytes) {
    TCheckWatch w(bytes);
    Load(bytes, w);
    std::vector<TFinding> all = std::move(w.Findings);
    AddEndFindings(w, bytes, all);
    std::stable_sort(all.begin(), all.end(),
                     [](const TFinding& a, const TFinding& b) { return a.At < b.At; });
    // Duplicates point back at earlier lines: numbered in a pass of their own.
    TEditorLines dupLines(bytes);
    std::vector<TFinding> dups;
    AddDuplicates(w, dups, dupLines);
    std::vector<TFinding> merged;
    merged.reserve(all.size() + dups.size());
    std::merge(all.begin(), all.end(), dups.begin(), dups.end(), std::back_inserter(merged),
               [](const TFinding& a, const TFinding& b) { return a.At < b.At; });
    TEditorLines lines(bytes);
    std::string text;
    for (const TFinding& f : merged)
        text += std::string(name) + ":" + std::to_string(lines.At(f.At)) + ": " + KindCode(f.Kind) +
                ": " + f.Text + "\n";
    int errors = 0;
    text += Summary(name, w, merged, errors);
    return {std::move(text), errors ? 1 : 0};
}

}  // namespace kvtel
