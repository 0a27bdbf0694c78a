#pragma once
// The jobs of the private print server (tests/cups), as the printing tests
// read them back: state, copies asked for, and the printed text.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "TestProcess.h"

namespace spooler {
using namespace testproc;

struct TSpooledJob {
    int Id = 0;
    int State = 0;     // 9: completed
    int Copies = 0;    // what the job asked the spooler for
    std::string Text;  // UTF-8, pages ended by form feeds
    // The printed lines without the empty ones, across all pages.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::string line;
        for (char c : Text) {
            if (c == '\n' || c == '\f') {
                if (!line.empty()) out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        if (!line.empty()) out.push_back(line);
        return out;
    }
    int Pages() const { return static_cast<int>(std::count(Text.begin(), Text.end(), '\f')); }
};

// The jobs after job `afterId`, with their text when asked.
inline std::vector<TSpooledJob> ReadJobs(const std::string& dir, int afterId = 0, bool withText = false) {
    const std::string out = dir + "/jobs.txt";
    DeleteFileW(WindowsPath(out).c_str());
    std::vector<TSpooledJob> jobs;
    if (RunUnix(SourceRoot() + "/tests/cups/cups-jobs " + dir + (withText ? " --text" : "") + " --after " +
                std::to_string(afterId) + " > " + out) != 0)
        return jobs;  // nothing to read: the counts the tests expect will say so
    const std::string text = ReadFile(WindowsPath(out));
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) break;
        TSpooledJob job;
        char doc[512] = {};
        if (sscanf(text.substr(pos, eol - pos).c_str(), "%d %d %d %511s", &job.Id, &job.State, &job.Copies, doc) != 4)
            break;
        pos = eol + 1;
        if (withText) {
            const std::string end = "\n--- end of job " + std::to_string(job.Id) + "\n";
            const size_t stop = text.find(end, pos);
            if (stop == std::string::npos) break;
            job.Text = text.substr(pos, stop - pos);
            pos = stop + end.size();
        }
        jobs.push_back(job);
    }
    return jobs;
}

inline int LastJobId(const std::string& dir) {
    const auto jobs = ReadJobs(dir);
    return jobs.empty() ? 0 : jobs.back().Id;
}

// The jobs after job `afterId` with their text, once `count` of them
// have ended (or 10 s have passed: then it says so).
inline std::vector<TSpooledJob> NewJobs(const std::string& dir, int afterId, size_t count) {
    size_t seen = 0, ended = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto jobs = ReadJobs(dir, afterId);
        seen = jobs.size();
        ended = 0;
        for (const auto& job : jobs) ended += job.State >= 7;
        if (seen >= count && ended == seen) return ReadJobs(dir, afterId, true);
        Sleep(100);
    }
    std::printf("print jobs after job %d: %zu of %zu came, %zu of them ended, after 10 s\n", afterId, seen, count,
                ended);
    return ReadJobs(dir, afterId, true);
}

// Starts a private print server, runs this program's cases `filter` in a
// Wine session of their own whose printing goes there (KV_CUPS_DIR names
// the server's folder for them), then, when `noPrinterFilter` is given,
// those cases in a session whose spooler is not there at all, and stops the
// server. Returns an empty text when every case passed, else what failed.
//
// The session is of its own (its own prefix, one for each test program)
// because the platform takes its
// list of printers from the spooler only in the first process of a session
// that asks, and in the calling session that was the caller, before the
// server ran.
inline std::string RunWithPrintServer(const std::string& filter, const std::string& noPrinterFilter = "") {
    const std::string source = SourceRoot();
    const std::string dir = "/tmp/" + UniqueName("kv-cups");
    const int started = RunUnix(source + "/tests/cups/cups-start " + dir + " > " + dir + ".log 2>&1");
    const std::string startLog = ReadFile(WindowsPath(dir + ".log"));
    std::string failed;
    if (started != 0) failed = "the print server did not start: " + startLog;
    std::string build = Env("KV_BINARY_DIR");
    if (build.empty()) build = "/tmp";
    // One per test program, so that two of them printing at once do not
    // share a session.
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring base = exe;
    base = base.substr(base.find_last_of(L"\\/") + 1);
    base = base.substr(0, base.find_last_of(L'.'));
    std::string name;
    for (wchar_t c : base) name += iswalnum(c) ? static_cast<char>(c) : '_';
    const std::string prefix = build + "/wineprefix-print-" + name;
    if (failed.empty() && RunUnix("WINEPREFIX=" + prefix + " " + source + "/tools/wine-prefix") != 0)
        failed = "cannot make the Wine prefix " + prefix;
    if (failed.empty() &&
        RunSelf(filter, {{"WINEPREFIX", prefix}, {"CUPS_SERVER", dir + "/cups.sock"}, {"KV_CUPS_DIR", dir}}) != 0)
        failed = "cases against the print server failed (their output is above)";
    if (failed.empty() && !noPrinterFilter.empty() &&
        RunSelf(noPrinterFilter, {{"WINEPREFIX", prefix}, {"CUPS_SERVER", dir + "/none.sock"}, {"KV_CUPS_DIR", dir}}) !=
            0)
        failed = "cases without a printer failed (their output is above)";
    RunUnix(source + "/tests/cups/cups-stop " + dir + "; rm -rf " + dir + " " + dir + ".log");
    return failed;
}

}  // namespace spooler
