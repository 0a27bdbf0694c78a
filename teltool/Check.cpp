// The whole-file check: the program's loader splits the file and fills the
// table, and tells each line to a watch that judges it; the findings are
// numbered by the lines an editor shows.
#include "Check.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "Findings.h"
#include "Text.h"

namespace kvtel {

namespace {

// The line an editor shows a byte on: CR, LF and CR LF each end a line.
class TEditorLines {
public:
    explicit TEditorLines(std::string_view bytes) : bytes_(bytes) {}
    // Offsets asked for never go back.
    uint64_t At(uint64_t offset) {
        const char* p = bytes_.data();
        for (; pos_ < offset && pos_ < bytes_.size(); ++pos_) {
            if (p[pos_] == '\n') {
                ++line_;
            } else if (p[pos_] == '\r') {
                ++line_;
                if (pos_ + 1 < bytes_.size() && p[pos_ + 1] == '\n') ++pos_;
            }
        }
        return line_;
    }

private:
    std::string_view bytes_;
    uint64_t pos_ = 0, line_ = 1;
};

class TCheckWatch final : public kvdir::TLineWatch {
public:
    explicit TCheckWatch(std::string_view bytes) : bytes_(bytes) { seen_.reserve(1024); }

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
        const auto [first, fresh] = seen_.try_emplace(whole.substr(0, kept.size()), line.Start);
        if (!fresh) Duplicates.push_back({line.Start, first->second});
    }

    void Ended(kvdir::TLoadEnd how, uint64_t at) override {
        End = how;
        EndAt = at;
    }

    std::vector<TFinding> Findings;
    std::vector<std::pair<uint64_t, uint64_t>> Duplicates;  // {this line, its first}
    uint64_t Accepted = 0, Subscribers = 0, Organizations = 0;
    kvdir::TLoadEnd End = kvdir::TLoadEnd::End;
    uint64_t EndAt = 0;

private:
    std::string_view bytes_;
    std::unordered_map<std::string_view, uint64_t> seen_;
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

void AddDuplicates(const TCheckWatch& w, std::vector<TFinding>& out, TEditorLines& lines) {
    // The first occurrences' lines, asked for in file order.
    std::vector<uint64_t> firsts;
    for (const auto& d : w.Duplicates) firsts.push_back(d.second);
    std::sort(firsts.begin(), firsts.end());
    firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
    std::unordered_map<uint64_t, uint64_t> lineOf;
    for (uint64_t at : firsts) lineOf[at] = lines.At(at);
    for (const auto& d : w.Duplicates)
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
