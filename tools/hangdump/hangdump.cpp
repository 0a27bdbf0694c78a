// hangdump: what a Windows program that does not end is doing, for the log of
// the test that waited on it. Run in the program's Wine session:
//   hangdump [--out FILE] PID | --name EXE     (EXE "*": every program)
// For the process PID (or every process whose program is named EXE, and the
// processes they started), the stack of each of its threads, its windows
// (class, title, visible, owner) and then every process of the session. The
// debugging information beside each program (its .debug file) names the
// functions. FILE (a Unix path) gets a copy of what is printed.
#include <windows.h>
#include <dbghelp.h>
#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Second destination of Say, null unless main has opened the --out file; output then goes to
// stdout alone.
FILE* gCopy = nullptr;

// Formats once into a buffer, then writes the same text to both destinations. Text beyond 2047
// bytes is cut, a closing newline included.
void Say(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stdout);
    if (gCopy) std::fputs(line, gCopy);
}

// Converts to UTF-8. The buffer starts zeroed and its last byte is withheld from the call, so the
// result is terminated even when the text does not fit. A program name of 259 UTF-16 units takes
// at most 777 bytes.
std::string Narrow(const wchar_t* w) {
    char out[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, w, -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}

struct TProcess {
    DWORD pid, parent, threads;
    std::string exe;
};

std::vector<TProcess> Processes() {
    std::vector<TProcess> list;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return list;
    PROCESSENTRY32W e{};
    // The API needs the structure's size before the first call and fails without it.
    e.dwSize = sizeof e;
    for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
        list.push_back({e.th32ProcessID, e.th32ParentProcessID, e.cntThreads, Narrow(e.szExeFile)});
    CloseHandle(snap);
    return list;
}

// A thread snapshot covers the whole system whatever process id it is given, so the owner is
// compared here.
std::vector<DWORD> Threads(DWORD pid) {
    std::vector<DWORD> list;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return list;
    THREADENTRY32 e{};
    e.dwSize = sizeof e;
    for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
        if (e.th32OwnerProcessID == pid) list.push_back(e.th32ThreadID);
    CloseHandle(snap);
    return list;
}

// Builds text such as "0x00401234 app!Run+0x10 [run.cpp:42]". Without a symbol just the address
// and module remain, "?" stands for an unknown module, and the bracket needs line information.
std::string Frame(HANDLE process, DWORD64 address) {
    char where[1024];
    // SYMBOL_INFO ends in a name of variable length, which runs on into the extra 512 bytes;
    // MaxNameLen limits what is written there.
    char buffer[sizeof(SYMBOL_INFO) + 512] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 511;
    IMAGEHLP_MODULE64 module{};
    module.SizeOfStruct = sizeof module;
    const char* moduleName = SymGetModuleInfo64(process, address, &module) ? module.ModuleName : "?";
    DWORD64 offset = 0;
    if (SymFromAddr(process, address, &offset, symbol)) {
        std::snprintf(where, sizeof where, "0x%08llx %s!%s+0x%llx", static_cast<unsigned long long>(address), moduleName,
                      symbol->Name, static_cast<unsigned long long>(offset));
    } else {
        std::snprintf(where, sizeof where, "0x%08llx %s", static_cast<unsigned long long>(address), moduleName);
    }
    std::string text = where;
    IMAGEHLP_LINE64 line{};
    line.SizeOfStruct = sizeof line;
    DWORD column = 0;
    if (SymGetLineFromAddr64(process, address, &column, &line)) {
        std::snprintf(where, sizeof where, " [%s:%lu]", line.FileName, line.LineNumber);
        text += where;
    }
    return text;
}

void Stacks(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    if (!process) {
        Say("  (cannot open the process: error %lu)\n", GetLastError());
        return;
    }
    BOOL ours = FALSE, theirs = FALSE;
    // On a 64-bit system ours is true for this 32-bit program and theirs is false for a 64-bit
    // target. On a 32-bit system both are false and the walk goes ahead.
    if (IsWow64Process(GetCurrentProcess(), &ours) && IsWow64Process(process, &theirs) && ours && !theirs) {
        Say("  (a 64-bit process: its stacks are out of this 32-bit program's reach)\n");
        CloseHandle(process);
        return;
    }
    SymSetOptions(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS);
    // A failure here is reported but does not end the dump: the threads are still walked.
    if (!SymInitialize(process, nullptr, TRUE)) Say("  (no symbols: error %lu)\n", GetLastError());
    for (DWORD tid : Threads(pid)) {
        // Suspending the calling thread would stop the dump for good, as nothing would be left to
        // resume it.
        if (tid == GetCurrentThreadId()) continue;
        HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, tid);
        if (!thread) {
            Say("  thread %lu: cannot open it (error %lu)\n", tid, GetLastError());
            continue;
        }
        Say("  thread %lu:\n", tid);
        // The thread must stand still while its registers and stack are read. After a failed
        // suspend there is nothing to resume, so just the handle is closed.
        if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
            Say("    (cannot suspend it: error %lu)\n", GetLastError());
            CloseHandle(thread);
            continue;
        }
        CONTEXT context{};
        context.ContextFlags = CONTEXT_FULL;
        if (GetThreadContext(thread, &context)) {
            STACKFRAME64 frame{};
            frame.AddrPC.Offset = context.Eip;
            frame.AddrFrame.Offset = context.Ebp;
            frame.AddrStack.Offset = context.Esp;
            frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
            // The limit ends the walk on a very deep or damaged stack.
            for (int depth = 0; depth < 64; ++depth) {
                if (!StackWalk64(IMAGE_FILE_MACHINE_I386, process, thread, &frame, &context, nullptr,
                                 SymFunctionTableAccess64, SymGetModuleBase64, nullptr) ||
                    frame.AddrPC.Offset == 0)
                    break;
                // Above frame 0 the address is where a call returns to, so the line shown can be
                // the one after the call.
                Say("    #%-2d %s\n", depth, Frame(process, frame.AddrPC.Offset).c_str());
            }
        } else {
            Say("    (no context: error %lu)\n", GetLastError());
        }
        // Balances the suspend above, also when the context could not be read; otherwise the
        // dumped program would stay frozen.
        ResumeThread(thread);
        CloseHandle(thread);
    }
    SymCleanup(process);
    CloseHandle(process);
}

// Travels through EnumWindows as its LPARAM: the processes wanted go in, and the count of windows
// printed comes out.
struct TWindowSearch {
    std::set<DWORD> pids;
    int count = 0;
};

BOOL CALLBACK ShowWindowOf(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<TWindowSearch*>(p);
    DWORD pid = 0;
    const DWORD tid = GetWindowThreadProcessId(w, &pid);
    if (!search->pids.count(pid)) return TRUE;
    wchar_t cls[256] = {}, title[256] = {};
    GetClassNameW(w, cls, 256);
    // For a window of another process this reads the stored caption without sending it a message,
    // so a program that has stopped answering does not block the dump.
    GetWindowTextW(w, title, 256);
    RECT r{};
    GetWindowRect(w, &r);
    Say("  %p process %lu thread %lu class \"%s\" title \"%s\" %s owner %p at %ld,%ld %ldx%ld\n",
        static_cast<void*>(w), pid, tid, Narrow(cls).c_str(), Narrow(title).c_str(),
        IsWindowVisible(w) ? "visible" : "hidden", static_cast<void*>(GetWindow(w, GW_OWNER)), r.left, r.top,
        r.right - r.left, r.bottom - r.top);
    ++search->count;
    return TRUE;
}

// "*" names every program.
bool SameName(const std::string& exe, const char* name) {
    if (!std::strcmp(name, "*")) return true;
    // Drops the directories in either style, so "/opt/t/App.exe" and "C:\t\App.exe" both become
    // "App.exe", which then matches "app.exe" as case is ignored.
    const char* base = std::strrchr(name, '\\');
    base = base ? base + 1 : name;
    const char* slash = std::strrchr(base, '/');
    base = slash ? slash + 1 : base;
    return _stricmp(exe.c_str(), base) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = nullptr;
    const char* name = nullptr;
    DWORD pid = 0;
    // Options and PID may come in any order. Text that is not a number gives 0, which counts as no
    // PID.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (!std::strcmp(argv[i], "--name") && i + 1 < argc) {
            name = argv[++i];
        } else {
            pid = std::strtoul(argv[i], nullptr, 10);
        }
    }
    if (!name && !pid) {
        std::fprintf(stderr, "usage: hangdump [--out FILE] PID | --name EXE\n");
        return 2;
    }
    // For example "/tmp/dump.txt" becomes "Z:\tmp\dump.txt". The file is appended to, so earlier
    // dumps stay, and a failure to open it leaves the output on stdout.
    if (out) {
        // A Unix path: Wine's drive Z: is the root of the host's files.
        std::string path = std::string("Z:") + out;
        for (char& c : path)
            if (c == '/') c = '\\';
        gCopy = std::fopen(path.c_str(), "a");
        if (!gCopy) std::fprintf(stderr, "hangdump: cannot write %s\n", out);
    }

    // One snapshot serves the choice, the stacks and the closing list, so they agree with each
    // other; a process started later does not appear.
    const std::vector<TProcess> all = Processes();
    // The processes asked for and those they started, to any depth.
    std::set<DWORD> chosen;
    for (const TProcess& p : all)
        if (p.pid != GetCurrentProcessId() && (p.pid == pid || (name && SameName(p.exe, name)))) chosen.insert(p.pid);
    // Repeats until a pass adds nothing, since a child may be listed before its parent. With A
    // chosen and the order C (child of B), B (child of A), A, the first pass adds B, the second C,
    // and the third ends the loop.
    for (size_t before = 0; before != chosen.size();) {
        before = chosen.size();
        for (const TProcess& p : all)
            if (chosen.count(p.parent) && p.pid != GetCurrentProcessId()) chosen.insert(p.pid);
    }
    if (chosen.empty()) Say("hangdump: no process %s in this Wine session\n", name ? name : argv[argc - 1]);

    for (const TProcess& p : all) {
        if (!chosen.count(p.pid)) continue;
        Say("hangdump: the stacks of process %lu (%s):\n", p.pid, p.exe.c_str());
        Stacks(p.pid);
    }
    TWindowSearch windows;
    windows.pids = chosen;
    Say("hangdump: the windows of %s:\n", chosen.size() == 1 ? "that process" : "those processes");
    EnumWindows(ShowWindowOf, reinterpret_cast<LPARAM>(&windows));
    if (windows.count == 0) Say("  (none)\n");
    Say("hangdump: the processes of the Wine session:\n");
    for (const TProcess& p : all)
        Say("  %5lu parent %5lu threads %3lu %s\n", p.pid, p.parent, p.threads, p.exe.c_str());
    std::fflush(stdout);
    if (gCopy) std::fclose(gCopy);
    return 0;
}
