// The load and the search over a full-size directory, each search beside
// `grep -c -F` on the same file with the same bytes, measured in one run;
// then the worst cases of the search on a directory of one letter, each
// beside ten times the ordinary figure it is held to.
// The load is measured twice: repeated in this process (its memory already
// faulted in), and as the program meets it, once in a fresh process.
//
//   core_bench FILE [google-benchmark flags]
//   core_bench --first-load FILE   (prints the ms of one load in this process,
//                                   the page faults it took, and the ms of the
//                                   first search of each mode after it)
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Directory.h"
#include "Search.h"

extern char** environ;

namespace {

std::string file;

// UTF-8 Cyrillic to Windows-1251, for the queries written readably below.
std::string Cp1251(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned c = uint8_t(utf8[i]);
        if (c >= 0x80) {
            unsigned cp;
            if ((c & 0xE0) == 0xC0) {
                cp = ((c & 0x1F) << 6) | (uint8_t(utf8[++i]) & 0x3F);
            } else {
                cp = ((c & 0x0F) << 12) | ((uint8_t(utf8[i + 1]) & 0x3F) << 6) |
                     (uint8_t(utf8[i + 2]) & 0x3F);
                i += 2;
            }
            c = cp >= 0x410 && cp <= 0x44F ? cp - 0x410 + 0xC0 : cp == 0x2116 ? 0xB9 : '?';
        }
        out += char(c);
    }
    return out;
}

struct Query {
    const char* label;  // UTF-8, for the report
    const char* size;   // "few" or "many" hits
    THistoryRec rec;    // UTF-8 here; converted before use
    std::string grepText;
    size_t hits = 0;
    long grepCount = -1;
};

std::vector<Query> queries = {
    {"phone", "few", {"45-67-8", "", "", ""}, {}, 0, -1},
    {"phone", "many", {"2", "", "", ""}, {}, 0, -1},
    {"subscriber, name", "few", {"", "ГРАЧЕВА Е.", "", ""}, {}, 0, -1},
    {"subscriber, name", "many", {"", "ОВА", "", ""}, {}, 0, -1},
    {"subscriber, address", "few", {"", "", "ЧЕХОВА 17-", ""}, {}, 0, -1},
    {"subscriber, address", "many", {"", "", "УЛ.", ""}, {}, 0, -1},
    {"organisation", "few", {"", "", "", "АПТЕКА № 7"}, {}, 0, -1},
    {"organisation", "many", {"", "", "", "№"}, {}, 0, -1},
};

// The worst cases: a directory of 200,000 lines of ordinary length that are
// one letter after the number and the kind, and queries that make a naive
// substring search compare the query's length at every byte.
const std::string Letters = Cp1251("АААААААААААААААААААААААААААААААААААА");  // 35
struct Adversary {
    const char* label;
    THistoryRec rec;
    const char* ordinary;  // the figure it is held to (at most 10 times that)
};
std::vector<Adversary> adversaries = {
    {"one letter, organisation matching every line", {"", "", "", Letters.substr(0, 20)},
     "organisation/many"},
    {"one letter, 30,000-character query", {"", "", "", std::string(30000, Letters[0])},
     "organisation/few"},
    {"one letter, query missing by one letter",
     {"", "", "", Letters.substr(0, 10) + Cp1251("Б") + Letters.substr(0, 9)}, "organisation/few"},
};

std::string OneLetterDirectory() {
    const std::string line = "12-34-56 " + Cp1251("О") + " " + Letters + "\r\n";
    std::string bytes;
    bytes.reserve(line.size() * MaxDirLines);
    for (int i = 0; i < MaxDirLines; ++i) bytes += line;
    return bytes;
}

// Runs argv[0] (looked up on PATH when `path`) with its output into a pipe,
// waits for it and returns what it wrote (at most 63 bytes), or nothing when
// it could not be started.
std::optional<std::string> RunReading(char* const argv[], char* const envp[], bool path) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid;
    const int rc = path ? posix_spawnp(&pid, argv[0], &fa, nullptr, argv, envp)
                        : posix_spawn(&pid, argv[0], &fa, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    char buf[64] = {};
    const ssize_t n = rc == 0 ? read(out[0], buf, sizeof buf - 1) : -1;
    close(out[0]);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    if (n <= 0) return std::nullopt;
    return std::string(buf, size_t(n));
}

long RunGrep(const std::string& text) {
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    char* envp[] = {env[0].data(), env[1].data(), nullptr};
    std::string a0 = "grep", a1 = "-c", a2 = "-F", a3 = "--", a4 = text, a5 = file;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), nullptr};
    const std::optional<std::string> got = RunReading(argv, envp, true);
    return got ? std::strtol(got->c_str(), nullptr, 10) : -1;
}

// The median of a few loads, each the first of a fresh process, so that it
// pays for first touching the table as the program at start-up does; the
// page faults of that load, and the medians of the first search of each
// mode after it (which build what only that mode reads).
double FirstLoadMs(const char* self, long& faults, std::vector<double>& firstSearch) {
    std::vector<double> times;
    std::vector<std::vector<double>> searches;
    faults = -1;
    for (int run = 0; run < 7; ++run) {
        std::string a0 = self, a1 = "--first-load", a2 = file;
        char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        const std::optional<std::string> got = RunReading(argv, environ, false);
        if (!got) return -1;
        char* rest = nullptr;
        times.push_back(std::strtod(got->c_str(), &rest));
        faults = std::strtol(rest, &rest, 10);
        for (size_t i = 0; *rest; ++i) {
            char* next = nullptr;
            const double ms = std::strtod(rest, &next);
            if (next == rest) break;
            if (searches.size() <= i) searches.resize(i + 1);
            searches[i].push_back(ms);
            rest = next;
        }
    }
    std::sort(times.begin(), times.end());
    firstSearch.clear();
    for (auto& s : searches) {
        std::sort(s.begin(), s.end());
        firstSearch.push_back(s[s.size() / 2]);
    }
    return times[times.size() / 2];
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state) LoadDirectoryFrom(file);
    state.counters["lines"] = DirLineCount - 1;
}

std::string GrepText(const THistoryRec& q) {
    // The text the mode looks for first and hardest: the one grep can be given.
    if (!q.Organization.empty()) return q.Organization;
    if (!q.FullName.empty()) return q.FullName;
    if (!q.Address.empty()) return q.Address;
    return q.Phone;
}

// Keeps each benchmark's real time in ms: the median when repetitions are
// asked for, else the single run.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            const double scale = r.time_unit == benchmark::kMillisecond   ? 1.0
                                 : r.time_unit == benchmark::kMicrosecond ? 1e-3
                                                                          : 1e-6;
            std::string name = r.run_name.function_name;
            if (median || !times.count(name)) times[name] = r.GetAdjustedRealTime() * scale;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

// The child of FirstLoadMs: one load and the first search of each mode,
// printed as "load-ms faults search-ms...".
int FirstLoadChild(const char* path) {
    struct rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    LoadDirectoryFrom(path);
    const auto t1 = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &after);
    std::printf("%.3f %ld", std::chrono::duration<double, std::milli>(t1 - t0).count(),
                after.ru_minflt - before.ru_minflt);
    // The first search of each mode, with many hits.
    std::vector<int32_t> hits;
    for (size_t i = 1; i < queries.size(); i += 2) {
        const Query& q = queries[i];
        const THistoryRec rec{Cp1251(q.rec.Phone), Cp1251(q.rec.FullName),
                              Cp1251(q.rec.Address), Cp1251(q.rec.Organization)};
        const auto s0 = std::chrono::steady_clock::now();
        SearchDirectory(rec, hits);
        const auto s1 = std::chrono::steady_clock::now();
        std::printf(" %.3f", std::chrono::duration<double, std::milli>(s1 - s0).count());
    }
    std::printf("\n");
    return 0;
}

void RegisterAll() {
    benchmark::RegisterBenchmark("load", BM_Load)->Unit(benchmark::kMillisecond);
    for (size_t i = 0; i < queries.size(); ++i) {
        const std::string name = std::string(queries[i].label) + "/" + queries[i].size;
        benchmark::RegisterBenchmark(("search " + name).c_str(), [i](benchmark::State& st) {
            std::vector<int32_t> out;
            out.reserve(MaxDirLines);
            for (auto _ : st) {
                SearchDirectory(queries[i].rec, out);
                benchmark::DoNotOptimize(out.data());
            }
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("grep " + name).c_str(), [i](benchmark::State& st) {
            for (auto _ : st) benchmark::DoNotOptimize(RunGrep(queries[i].grepText));
        })->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    for (size_t i = 0; i < adversaries.size(); ++i)
        benchmark::RegisterBenchmark(("worst " + std::to_string(i)).c_str(), [i](benchmark::State& st) {
            static const std::string bytes = OneLetterDirectory();
            LoadDirectoryFromBytes(bytes);
            std::vector<int32_t> out;
            out.reserve(MaxDirLines);
            SearchDirectory(adversaries[i].rec, out);  // builds what the mode reads
            for (auto _ : st) {
                SearchDirectory(adversaries[i].rec, out);
                benchmark::DoNotOptimize(out.data());
            }
            st.counters["hits"] = double(out.size());
        })->Unit(benchmark::kMicrosecond);
}

// The figures beside their targets and peers.
void Report(const Collector& collector, double firstLoad, long firstLoadFaults,
            const std::vector<double>& firstSearch) {
    struct stat st {};
    stat(file.c_str(), &st);
    auto t = [&](const std::string& n) {
        auto it = collector.times.find(n);
        return it == collector.times.end() ? -1.0 : it->second;
    };
    std::printf("\n%d lines, %.1f MB\n", DirLineCount - 1, double(st.st_size) / 1e6);
    std::printf("load: %.2f ms (target 20 ms); first load in a fresh process %.2f ms"
                " (%ld page faults)\n",
                t("load"), firstLoad, firstLoadFaults);
    if (firstSearch.size() == 4)
        std::printf("first search of each mode after it (many hits): phone %.2f, subscriber "
                    "name %.2f, subscriber address %.2f, organisation %.2f ms\n",
                    firstSearch[0], firstSearch[1], firstSearch[2], firstSearch[3]);
    for (const Query& q : queries) {
        const std::string name = std::string(q.label) + "/" + q.size;
        const double core = t("search " + name), grep = t("grep " + name);
        std::printf("%-28s %6zu hits  core %.3f ms (target 1 ms)  grep -c -F %.3f ms (%ld lines)"
                    "  grep/core %.1fx\n",
                    name.c_str(), q.hits, core, grep, q.grepCount, grep / core);
    }
    for (size_t i = 0; i < adversaries.size(); ++i) {
        const double worst = t("worst " + std::to_string(i));
        const double ordinary = t(std::string("search ") + adversaries[i].ordinary);
        std::printf("worst case, %-44s %.3f ms (target %.3f ms: 10 x %s)\n", adversaries[i].label,
                    worst, 10 * ordinary, adversaries[i].ordinary);
    }
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--first-load") == 0) {
        return FirstLoadChild(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: core_bench FILE [benchmark flags]\n");
        return 2;
    }
    file = argv[1];
    LoadDirectoryFrom(file);
    std::vector<int32_t> hits;
    for (Query& q : queries) {
        q.rec = {Cp1251(q.rec.Phone), Cp1251(q.rec.FullName), Cp1251(q.rec.Address),
                 Cp1251(q.rec.Organization)};
        q.grepText = GrepText(q.rec);
        SearchDirectory(q.rec, hits);
        q.hits = hits.size();
        q.grepCount = RunGrep(q.grepText);
    }

    RegisterAll();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    LoadDirectoryFrom(file);
    long firstLoadFaults = 0;
    std::vector<double> firstSearch;
    const double firstLoad = FirstLoadMs(argv[0], firstLoadFaults, firstSearch);

    Report(collector, firstLoad, firstLoadFaults, firstSearch);
    benchmark::Shutdown();
    return 0;
}
