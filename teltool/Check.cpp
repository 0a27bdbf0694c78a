// The whole-file check: the program's loader splits the file and fills the
// table, and tells each line to a watch that judges it; the findings are
// numbered by the lines an editor shows.
#include "Check.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "Findings.h"
#include "MemorySource.h"
#include "PiecedFile.h"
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
    // Each finding numbered as its line is told, the table's text kept in a
    // copy of its own.
    explicit TCheckWatch(TPiecedFile& pieces) : pieces_(pieces) {
        // Never moved, so that the views of it stay: as large as it can grow.
        kept_.reserve(size_t(std::min<uint64_t>(uint64_t(MaxDirLines) * MaxDirLineLength, pieces.SizeHint())));
    }

    void Line(const kvdir::TLineSeen& line) override {
        const size_t before = Findings.size();
        TPiecedFile::TLine read = pieces_.Line(line.Start, line.Length);
        const std::string_view whole = read.Whole ? read.Text : read.Long.Head;
        if (read.Whole) JudgeBreaks(whole, line.Start, Findings);
        else for (TFinding& f : read.Breaks) Findings.push_back(std::move(f));
        if (line.Slot == 0) {
            JudgeShort(whole, line.Start, Findings);
        } else {
            const std::string_view kept = DirLines[line.Slot];
            ++Accepted;
            Subscribers += kept[9] == KindSubscriber;
            Organizations += kept[9] == KindOrganization;
            if (read.Whole) JudgeLine(kept, whole, line.Start, Findings);
            else JudgeLine(kept, read.Long, line.Start, Findings);
            const size_t at = kept_.size();
            kept_ += kept;
            Seen.Note(std::string_view(kept_).substr(at, kept.size()), line.Start);
            Starts.push_back({line.Start, pieces_.EditorLine(line.Start)});
        }
        for (size_t i = before; i < Findings.size(); ++i) Numbers.push_back(pieces_.EditorLine(Findings[i].At));
    }

    void Ended(kvdir::TLoadEnd how, uint64_t at) override {
        End = how;
        EndAt = at;
    }

    std::vector<TFinding> Findings;
    std::vector<uint64_t> Numbers;  // of Findings
    std::vector<std::pair<uint64_t, uint64_t>> Starts;  // {start, editor's line} of each entry
    TSeenLines Seen;
    uint64_t Accepted = 0, Subscribers = 0, Organizations = 0;
    kvdir::TLoadEnd End = kvdir::TLoadEnd::End;
    uint64_t EndAt = 0;

private:
    TPiecedFile& pieces_;
    std::string kept_;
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

// Loads a file read in pieces, the table's overflow message being no error
// here (the watch is told where); its read errors are the file's.
template <class Watch>
void Load(TPiecedFile& pieces, Watch& watch) {
    try {
        LoadDirectoryFrom(pieces, watch);
    } catch (const EInOutError&) {
        throw;
    } catch (const Exception&) {
    }
}

TFinding CtrlZFinding(uint64_t at, uint64_t rest) {
    return {TKind::CtrlZ, true, at,
            "символ Ctrl-Z (0x1A): программа считает его концом файла и не читает "
            "остальные " + std::to_string(rest) + " байт; уберите его"};
}

TFinding OverTableFinding(uint64_t at, uint64_t left) {
    return {TKind::OverTable, true, at,
            "записи после " + std::to_string(MaxDirLines) + "-й не загружаются: эта и "
            "ещё " + std::to_string(left - 1) + "; программа скажет «" +
                Cp1251ToUtf8(DirectoryTruncatedMessage) + "»; разделите справочник"};
}

// lineOf: the editor's line of the start of an entry.
template <class LineOf>
void AddDuplicates(TCheckWatch& w, std::vector<TFinding>& out, LineOf&& lineOf) {
    for (const auto& d : w.Seen.Repeats())
        out.push_back({TKind::Duplicate, false, d.first,
                       "та же строка, что и строка " + std::to_string(lineOf(d.second)) +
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

TCheckOutput CheckSource(std::string_view name, kvdir::TByteSource& file, const TPiecedLimits& limits) {
    TPiecedFile pieces(file, limits);
    TCheckWatch w(pieces);
    Load(pieces, w);
    struct TNumbered {
        TFinding Finding;
        uint64_t Line;
    };
    std::vector<TNumbered> all;
    all.reserve(w.Findings.size() + 1);
    for (size_t i = 0; i < w.Findings.size(); ++i) all.push_back({std::move(w.Findings[i]), w.Numbers[i]});
    if (w.End == kvdir::TLoadEnd::CtrlZ) {
        const uint64_t size = pieces.ReadTo(~uint64_t(0));
        if (w.EndAt + 1 < size) all.push_back({CtrlZFinding(w.EndAt, size - w.EndAt - 1), pieces.EditorLine(w.EndAt)});
    }
    if (w.End == kvdir::TLoadEnd::Full) {
        // Past the table only entries are counted, a load at a time.
        pieces.StopKeeping();
        uint64_t left = 0;
        for (uint64_t at = w.EndAt;;) {
            pieces.Rewind(at);
            TCountWatch c;
            Load(pieces, c);
            left += c.Accepted;
            if (!c.Full) break;
            at += c.At;
        }
        all.push_back({OverTableFinding(w.EndAt, left), pieces.EditorLine(w.EndAt)});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const TNumbered& a, const TNumbered& b) { return a.Finding.At < b.Finding.At; });
    const auto lineOf = [&](uint64_t start) {
        return std::lower_bound(w.Starts.begin(), w.Starts.end(), std::make_pair(start, uint64_t(0)))->second;
    };
    std::vector<TFinding> dups;
    AddDuplicates(w, dups, lineOf);
    std::vector<TNumbered> merged;
    merged.reserve(all.size() + dups.size());
    auto d = dups.begin();
    for (TNumbered& f : all) {
        for (; d != dups.end() && d->At < f.Finding.At; ++d) merged.push_back({std::move(*d), lineOf(d->At)});
        merged.push_back(std::move(f));
    }
    for (; d != dups.end(); ++d) merged.push_back({std::move(*d), lineOf(d->At)});
    std::string text;
    std::vector<TFinding> counted;
    counted.reserve(merged.size());
    for (TNumbered& f : merged) {
        text += std::string(name) + ":" + std::to_string(f.Line) + ": " + KindCode(f.Finding.Kind) + ": " +
                f.Finding.Text + "\n";
        counted.push_back(std::move(f.Finding));
    }
    int errors = 0;
    text += Summary(name, w, counted, errors);
    return {std::move(text), errors ? 1 : 0};
}

TCheckOutput CheckBytes(std::string_view name, std::string_view bytes) {
    TMemorySource in(bytes);
    // In memory already: every line held whole.
    return CheckSource(name, in, {size_t(-1) / 4, TPiecedLimits{}.Chunk});
}

}  // namespace kvtel
