/*
 * Gives the tool its arguments, its output streams and its file reading and writing, with one set
 * of functions for Windows and one for Linux. Opening a name for reading or writing first reports
 * old texts that killed runs left nearby, then refuses what is no plain file. ReadWholeFile serves
 * both systems and goes through OpenInput. On Linux WriteOutFile resolves links first, then either
 * makes a new file that gets its name once it is whole, or writes over the old one with a copy of
 * its text kept aside. Failures leave as exceptions, which FileErrorText words for the user.
 */
#include "Console.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "../common/Exceptions.h"
#include "../common/Isa.h"
#include "FileLayer.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "vcl/SafeSave.h"
#include "vcl/SysUtils.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

#include "Text.h"

namespace kvtel {

namespace {

// Takes what the name turned out to be, such as «это папка, а не файл», and adds the reason common
// to the refusals of this sort.
[[noreturn]] void RefuseKind(const char* what) {
    throw EFileRefused(std::string(what) + ": справочник и CSV читаются и пишутся только как обычные файлы");
}

[[noreturn]] void RefuseSameFile(const std::string& input) {
    throw EFileRefused("это тот же файл, что и читаемый " + input +
                       ": запись в него уничтожила бы исходные данные; укажите другое имя");
}

// An old text that a run killed while writing left, named and left where it is.
void NoteLeftCopy(const std::string& path, const std::string& copyName, uint64_t size) {
    // What stands before the mark is the name of the file the text belongs to, so copyName has to
    // contain the mark. The note goes to the error stream, since the output stream may be carrying
    // a directory or a CSV.
    const std::string_view mark = OldTextMark;
    WriteText(TStream::Err, "kvarnis-tel: " + path + ": прежний текст файла «" +
                                copyName.substr(0, copyName.find(mark)) +
                                "», оставленный прерванной записью (" + std::to_string(size) +
                                " байт); если файл испорчен, верните этот текст на его место, иначе удалите копию\n");
}

}  // namespace

// The string returned is ReadSlack bytes longer than the content, and those bytes are zeros. The
// content's length is in size, not in the string's own size().
std::string ReadWholeFile(const std::string& utf8Name, size_t& size) {
    const std::unique_ptr<kvdir::TByteSource> file = OpenInput(utf8Name);
    // As large as the file when it was opened: one that grows meanwhile is
    // read as it was then.
    const uint64_t whole = file->SizeHint();
    // Compared in 64 bits before anything is narrowed: where size_t has 32 bits, a file over 4 GB
    // would otherwise wrap to a small number. The bound leaves room for the slack and for the
    // ptrdiff_t offset used below.
    if (whole > uint64_t(std::numeric_limits<ptrdiff_t>::max() - ReadSlack))
        throw EFileRefused("файл слишком велик (" + std::to_string(whole) + " байт)");
    std::string bytes;
    try {
        bytes.resize(size_t(whole) + ReadSlack, '\0');
    } catch (const std::bad_alloc&) {
        throw EFileRefused("файл слишком велик (" + std::to_string(whole) + " байт): для него не хватает памяти");
    }
    size = 0;
    // A read may bring less than was asked, so it goes on from where the last one ended. Zero
    // bytes before the expected end mean that the file has become shorter, and size stays at what
    // came.
    while (size < whole) {
        const size_t got = file->Read(bytes.data() + size, size_t(whole) - size);
        if (got == 0) break;
        size += got;
    }
    // Closed by hand so that an error of closing can still be raised; a destructor could not
    // report it.
    file->Close();
    // Matters for a file that shrank: with 100 bytes expected and 60 read, bytes 60 and on are
    // zeroed and the string is cut to 60 + ReadSlack, so the slack starts right after the content.
    std::fill(bytes.begin() + std::ptrdiff_t(size), bytes.end(), '\0');
    bytes.resize(size + ReadSlack);
    return bytes;
}

#ifdef _WIN32

namespace {

std::wstring Wide(std::string_view utf8) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered before it
    // is called. Below, the first call measures and the second converts.
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

// With the length given as -1 the count includes the closing zero: "ab" gives n = 3 and a string
// of 2, whose own terminator takes the third byte. A failed conversion gives n = 0 and an empty
// string.
std::string Narrow(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

HANDLE Handle(TStream s) { return GetStdHandle(s == TStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }

// GetConsoleMode fails on a file or a pipe, which is how a redirected stream is told from a
// console window.
bool IsConsole(HANDLE h) {
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

// Pieces of 1 MiB keep the length within a DWORD. A write that fails or takes nothing ends the
// output without an error to the caller.
void WriteAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD wrote = 0;
        const DWORD n = DWORD(std::min<size_t>(bytes.size(), 1 << 20));
        if (!WriteFile(h, bytes.data(), n, &wrote, nullptr) || wrote == 0) return;
        bytes.remove_prefix(wrote);
    }
}

void ToConsole(HANDLE h, const std::wstring& w) {
    for (size_t at = 0; at < w.size();) {
        DWORD wrote = 0;
        const DWORD n = DWORD(std::min<size_t>(w.size() - at, 8192));
        if (!WriteConsoleW(h, w.data() + at, n, &wrote, nullptr) || wrote == 0) return;
        at += wrote;
    }
}

}  // namespace

// The arguments of main are ignored: they come in the system's ANSI code page, which cannot hold
// every file name. The command line is split again from its UTF-16 form, and the one LocalFree
// releases the array together with its strings.
std::vector<std::string> Arguments(int, char**) {
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) args.push_back(Narrow(w[i]));
    LocalFree(w);
    return args;
}

void WriteText(TStream stream, std::string_view utf8) {
    const HANDLE h = Handle(stream);
    if (IsConsole(h)) ToConsole(h, Wide(utf8));
    else WriteAll(h, utf8);
}

// A redirected stream gets the Windows-1251 bytes as they are, so the file it makes holds exactly
// what was given. A console is shown the same text through UTF-16, whatever its code page.
void WriteBytes(TStream stream, std::string_view cp1251) {
    const HANDLE h = Handle(stream);
    if (IsConsole(h)) ToConsole(h, Wide(Cp1251ToUtf8(cp1251)));
    else WriteAll(h, cp1251);
}

namespace {

// What a name that is no plain file is; nothing for a plain file or a
// name no file has.
const char* NotAFile(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // Folders are told by their attributes first, because CreateFileW as called below does not
    // open a folder and would end in nullptr, as for a name no file has.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "это папка, а не файл";
    // Access 0 asks only about the file and not for its data, and the sharing flags let the other
    // openers be, so a file that is in use can still be looked at.
    const HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (type == FILE_TYPE_CHAR) return "это устройство, а не файл";
    if (type == FILE_TYPE_PIPE) return "это канал, а не файл";
    return nullptr;
}

// Compares the volume and the file's index on it, not the names, so another spelling of the path
// or a hard link counts as the same file. A name that cannot be opened, such as an output still to
// be made, is not the same.
bool SameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION info[2] = {};
    const std::wstring* names[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const HANDLE h = CreateFileW(names[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(h, &info[i]);
        CloseHandle(h);
        if (!known) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

// The slash stays on: C:\tel.txt gives C:\, whereas C: alone would mean the current folder of that
// drive.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
}

// Copies that runs killed while writing left: each named once a run, in
// each folder the run touches and in the temporary folder.
void NameLeftCopies(const std::wstring& folder) {
    // Kept for the whole run and by the copy's path: a folder met again is listed again, but its
    // copies are not named twice.
    static std::vector<std::wstring> seen;
    for (const std::wstring& path : OldTextsLeftIn(folder)) {
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
        seen.push_back(path);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        NoteLeftCopy(Narrow(path.c_str()), Narrow(path.substr(path.find_last_of(L"\\/") + 1).c_str()),
                     (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
}

void NameLeftCopiesBeside(const std::wstring& name) {
    NameLeftCopies({});  // the temporary folder
    NameLeftCopies(FolderOf(name));
}

}  // namespace

std::unique_ptr<kvdir::TByteSource> OpenInput(const std::string& utf8Name) {
    const std::wstring name = Wide(utf8Name);
    // Comes before the checks and the opening, so the user hears of a saved old text even when the
    // file itself then cannot be read.
    NameLeftCopiesBeside(name);
    // The file layer refuses them too, as a right it lacks: said here as what
    // they are.
    if (const char* what = NotAFile(name)) RefuseKind(what);
    return std::make_unique<kvdir::TReadFile>(utf8Name);
}

// The program's own save (vcl/SafeSave), after the refusals that are the
// tool's.
void WriteOutFile(const std::string& utf8Name, std::string_view bytes, const std::string& notThisFile) {
    const std::wstring name = Wide(utf8Name);
    NameLeftCopiesBeside(name);
    if (const char* what = NotAFile(name)) RefuseKind(what);
    // The refusals stand before SaveTextToFile, so a refused name leaves its file as it was. An
    // empty notThisFile means there is no input to compare with.
    if (!notThisFile.empty() && SameFile(name, Wide(notThisFile))) RefuseSameFile(notThisFile);
    // The three errors differ in what has become of the file, and the messages say so: not
    // written, old text not brought back, old text still in place.
    try {
        SaveTextToFile(name, bytes);
    } catch (const EFCreateError& e) {
        throw EFileRefused("файл не записан: нет права его записывать, он открыт другой программой, "
                           "помечен «только для чтения», это ссылка на несуществующий файл или нет такой папки (" +
                           Narrow(e.WideMessage().c_str()) + ")");
    } catch (const EFileNameError& e) {
        throw EFileRefused("запись не удалась, и прежний текст вернуть не удалось (" +
                           Narrow(e.WideMessage().c_str()) + ")");
    } catch (const EWriteError& e) {
        throw EFileRefused(std::string("запись не удалась (") + e.what() + "): прежний текст файла на месте");
    }
}

// An exception that is no EInOutError brings its own text. For the others the system's code picks
// the words, and writing changes them just for missing rights and for codes not listed.
std::string FileErrorText(const Exception& error, bool writing) {
    const auto* io = dynamic_cast<const EInOutError*>(&error);
    if (!io) return error.what();
    const EInOutError& e = *io;
    const std::string runtime = std::string(" (") + e.what() + ")";
    switch (e.ErrorCode) {
    case ERROR_FILE_NOT_FOUND: return "нет такого файла" + runtime;
    case ERROR_PATH_NOT_FOUND: return "нет такой папки" + runtime;
    case ERROR_ACCESS_DENIED: return (writing ? "нет права записывать этот файл" : "нет права читать этот файл") + runtime;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "файл открыт другой программой" + runtime;
    default: return (writing ? "не удалось записать файл: " : "не удалось прочитать файл: ") + std::string(e.what());
    }
}

void WaitForKeyIfOwnConsole() {
    DWORD pids[2];
    // The call counts the processes attached to the console. One means the tool alone, in a window
    // that closes with it; started from a shell, the count is at least two and there is nothing to
    // wait for.
    if (GetConsoleProcessList(pids, 2) != 1) return;
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!IsConsole(in)) return;
    WriteText(TStream::Out, "Нажмите любую клавишу…\n");
    // Keys pressed before the prompt are thrown away, or they would end the wait at once. The loop
    // also passes over mouse events and key releases, which come through the same queue.
    FlushConsoleInputBuffer(in);
    for (;;) {
        INPUT_RECORD r;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &r, 1, &got)) return;
        if (got && r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown) return;
    }
}

#else

namespace {

// A write to a pipe may take just a part, so the rest is offered again, and one interrupted by a
// signal is repeated. Other failures end the output without an error to the caller.
void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

// Must come straight after the call that failed, since another call in between may change errno.
[[noreturn]] void RaiseErrno() { kvdir::RaiseIoError(errno); }

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void WriteText(TStream stream, std::string_view utf8) { WriteAll(stream == TStream::Out ? 1 : 2, utf8); }

// The bytes go out unconverted even to a terminal, unlike on Windows.
void WriteBytes(TStream stream, std::string_view cp1251) { WriteAll(stream == TStream::Out ? 1 : 2, cp1251); }

namespace {

// tel.txt gives ".", /tel.txt gives "/" and /a/tel.txt gives "/a". The root is kept as a case of
// its own, since cutting at the slash would leave an empty name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
std::string BaseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The user's temporary folder, where an old text goes when the file's own
// folder takes no new file.
std::string TempFolder() {
    // An unset, empty or relative TMPDIR falls back to /tmp, so the place does not depend on the
    // current folder.
    const char* t = std::getenv("TMPDIR");
    return t && t[0] == '/' ? t : "/tmp";
}

[[noreturn]] void RefuseKind(mode_t mode) {
    RefuseKind(S_ISDIR(mode)                    ? "это папка, а не файл"
               : S_ISCHR(mode) || S_ISBLK(mode) ? "это устройство, а не файл"
               : S_ISFIFO(mode)                 ? "это канал, а не файл"
               : S_ISSOCK(mode)                 ? "это сокет, а не файл"
                                                : "это не обычный файл");
}

// A plain file, read as it is opened: a pipe or a device is never waited on.
class TInputFile final : public kvdir::TByteSource {
public:
    explicit TInputFile(const std::string& name) {
        // O_NONBLOCK lets a pipe with no writer open at once, to be refused below, and O_NOCTTY
        // keeps a terminal from becoming the process's own. The kind is then asked of the open
        // descriptor, so it is the kind of what will be read.
        do fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) RaiseErrno();
        struct stat st;
        const bool known = ::fstat(fd_, &st) == 0;
        // Saved before close, which may set errno anew. The descriptor is closed by hand because
        // no destructor runs for an object whose constructor throws.
        const int code = errno;
        if (!known || !S_ISREG(st.st_mode)) {
            ::close(std::exchange(fd_, -1));
            if (!known) kvdir::RaiseIoError(code);
            RefuseKind(st.st_mode);
        }
        size_ = uint64_t(st.st_size);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    ~TInputFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    size_t Read(char* buffer, size_t size) override {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0) return size_t(got);
            if (errno != EINTR) RaiseErrno();
        }
    }
    // The descriptor is given up before the result is looked at, so the destructor does not close
    // it a second time when this raises. On Linux an interrupted close has released it already,
    // hence EINTR counts as success.
    void Close() override {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR) RaiseErrno();
    }
    uint64_t SizeHint() const override { return size_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Writes at an offset of its own, whatever the descriptor's position. After a false from a failed
// write, errno holds the reason for the caller.
bool WriteAll(int fd, std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
        at += n;
    }
    return true;
}

// Copies the whole of `from` over the start of `to`.
bool CopyAll(int from, int to) {
    // WriteInPlace uses this in both directions, to put the old text aside and to bring it back.
    // Reading by offset makes both start at byte 0. A longer `to` keeps its tail, which the caller
    // has to cut off.
    std::string piece(size_t(1) << 20, '\0');
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, piece.data(), piece.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(to, std::string_view(piece.data(), size_t(got)), at)) return false;
        at += got;
    }
}

// Whether a name in a folder is a copy that a killed writer left: the file's name, the mark, six
// characters.
bool IsLeftCopyName(std::string_view n) {
    // The six characters are those mkostemp puts for the X's in MakeOldCopy, so the two have to
    // change together. The mark at position 0 does not count, as it would leave no file name.
    const std::string_view mark = OldTextMark;
    const size_t at = n.find(mark);
    return at != std::string_view::npos && at > 0 && n.size() == at + mark.size() + 6;
}

// Copies that runs killed while writing left: each named once a run, in
// each folder the run touches and in the temporary folder.
void NameLeftCopies(const std::string& folder) {
    static std::vector<std::string> seen;
    struct stat fs;
    // A folder that cannot be looked at or listed is passed over: the notes must not stop the
    // reading or writing they precede.
    if (::stat(folder.c_str(), &fs) != 0) return;
    // Device and inode stand for the folder, so "." and its full path are listed once between
    // them, as are a temporary folder and a file's folder that are the same.
    const std::string id = std::to_string(fs.st_dev) + ":" + std::to_string(fs.st_ino);
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;
    seen.push_back(id);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (IsLeftCopyName(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string path = (folder == "/" ? "" : folder) + "/" + n;
        struct stat st;
        // The temporary folder is shared, so only plain files that belong to the user are named;
        // lstat keeps a link from passing for the file it leads to.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            NoteLeftCopy(path, n, uint64_t(st.st_size));
    }
}

void NameLeftCopiesBeside(const std::string& name) {
    NameLeftCopies(TempFolder());
    NameLeftCopies(FolderOf(name));
}

// A process's stream (/dev/stdout leads to /proc/self/fd/1), not a file.
bool IsProcessTable(const std::string& folder) {
    struct statfs fs;
    return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The file a name leads to through its links, each of which must be one
// the user can trust: in a folder other users may write, a link is followed
// only when the user or the folder's owner made it (another user may have
// put it there to have the user overwrite a file of hers). `exists`: the
// name, or the last link's target, is there.
std::string Follow(const std::string& given, bool& exists) {
    // Links are walked one at a time instead of left to the system, because the owner of each link
    // and the folder it lies in have to be looked at.
    std::string path = given;
    for (int hop = 0;; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            // A missing name ends the walk without an error and is what WriteNewFile will create,
            // so a link to a file not there yet leads to that file being made.
            if (errno != ENOENT) RaiseErrno();
            exists = false;
            return path;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return path;
        }
        // Forty links are followed and one more is refused, which also ends a circle of links.
        if (hop == 40) kvdir::RaiseIoError(ELOOP);
        const std::string folder = FolderOf(path);
        struct stat fs;
        if (::stat(folder.c_str(), &fs) != 0) RaiseErrno();
        // Asked before the link is read: a link under /proc may read as something like pipe:[123],
        // which is no path.
        if (IsProcessTable(folder))
            throw EFileRefused("это поток процесса (как /dev/stdout), а не файл: чтобы получить "
                               "справочник на стандартный вывод, не указывайте --out");
        // In /tmp, which all may write and root owns, a link made by the user or by root is
        // followed and one made by somebody else is refused. In a folder closed to group and
        // others the link's owner is not asked about.
        if ((fs.st_mode & (S_IWGRP | S_IWOTH)) && st.st_uid != ::geteuid() && st.st_uid != fs.st_uid)
            throw EFileRefused("ссылка " + path + " в папке, куда пишут и другие, сделана другим "
                               "пользователем (" + std::to_string(st.st_uid) +
                               "), не вами и не владельцем папки: по ней не пишу; укажите сам файл");
        // A link's size is the length of its target, but some file systems report 0, and then 4096
        // bytes are offered. readlink adds no closing zero; the resize below sets the true length.
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) RaiseErrno();
        target.resize(size_t(n));
        // A relative target counts from the link's own folder: /a/b leading to c/d gives /a/c/d.
        path = target[0] == '/' ? target : folder + "/" + target;
    }
}

// A new file: written whole with the user's default rights, then given the
// name, which must still be free. Where the system can, the file has no name
// until then, so that a kill leaves nothing; elsewhere it is written beside.
void WriteNewFile(const std::string& name, std::string_view bytes) {
    const auto cameMeanwhile = [] {
        return EFileRefused("файл с этим именем появился, пока шла запись: ничего не записано");
    };
    // Opens a nameless file in the folder the name will be in, and the system applies the umask to
    // 0666. Where this is not supported the open fails and the way by a temporary name below is
    // taken.
    int fd = ::open(FolderOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // Flushed to disk before it is named, so that the name does not come to stand for a file
        // whose content is still on its way.
        if (!WriteAll(fd, bytes, 0) || ::fsync(fd) != 0) {
            const int code = errno;
            ::close(fd);
            kvdir::RaiseIoError(code);
        }
        // Named through /proc; without it, the file written beside below.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // linkat fails with EEXIST if the name is taken, so nothing is replaced. The /proc entry
        // is itself a link, and without AT_SYMLINK_FOLLOW that link would be meant instead of the
        // file.
        const bool named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        const int code = errno;
        ::close(fd);
        if (named) return;
        if (code == EEXIST) throw cameMeanwhile();
    }
    // In the same folder as the final name, since neither a hard link nor a rename can cross file
    // systems.
    std::string temp = FolderOf(name) + "/.kvarnis-tel-XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) RaiseErrno();
    // The umask can be read only by setting it, so it is set and put back at once. It is needed
    // because mkostemp makes the file 0600: with a umask of 022 the file ends as 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes, 0) && ::fsync(fd) == 0;
    int code = ok ? 0 : errno;
    // An error of closing counts just when the steps before it succeeded, so the first failure is
    // the one reported.
    if (::close(fd) != 0 && ok) ok = false, code = errno;
    // link is used and not rename because it fails on a name that exists. After it the file has
    // two names, and the unlink below takes away the temporary one.
    if (ok && ::link(temp.c_str(), name.c_str()) != 0) {
        code = errno;
        // A file system without hard links: a rename that replaces nothing.
        ok = (code == EPERM || code == EOPNOTSUPP) &&
             ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok && code != EEXIST) code = errno;
    }
    ::unlink(temp.c_str());
    if (!ok && code == EEXIST) throw cameMeanwhile();
    if (!ok) kvdir::RaiseIoError(code);
}

// An old text aside, open to the user alone: beside the file (the same
// disk keeps it through a crash of the system), else in the temporary
// folder.
int MakeOldCopy(const std::string& name, std::string& path) {
    // Keeps the error of the first folder: if the temporary folder fails as well, the user is told
    // why the file's own folder did not serve.
    int code = 0;
    for (const std::string& folder : {FolderOf(name), TempFolder()}) {
        // mkostemp writes the real name over the X's, so path tells the caller where the copy is.
        path = folder + "/" + BaseOf(name) + OldTextMark + "XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // 0600
        if (fd >= 0) return fd;
        if (!code) code = errno;
    }
    kvdir::RaiseIoError(code);
}

// Writes into the file itself, so its owner, rights and hard links stay. fd must be open for
// reading and writing and stays the caller's to close. After the new text the file is cut to
// length: 100 bytes over an old 300 would leave 200 of the old ones behind.
void WriteInPlace(int fd, const std::string& name, std::string_view bytes) {
    std::string copyPath;
    const int copy = MakeOldCopy(name, copyPath);
    // The old text has to be whole on the disk before the first byte of the file changes. A
    // failure here leaves the file untouched, and the unfinished copy is removed.
    if (!CopyAll(fd, copy) || ::fsync(copy) != 0) {
        const int code = errno;
        ::close(copy);
        ::unlink(copyPath.c_str());
        kvdir::RaiseIoError(code);
    }
    // From here on a kill leaves the copy, for the next run to name.
    if (WriteAll(fd, bytes, 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0) {
        ::close(copy);
        ::unlink(copyPath.c_str());
        return;
    }
    // Kept from the write that failed, since bringing the old text back changes errno; this is the
    // reason the user is told either way.
    const int code = errno;
    struct stat st;
    // The copy's size cuts off what the failed write added: with an old text of 300 bytes and 500
    // written, bytes 300 to 499 go.
    const bool back = ::fstat(copy, &st) == 0 && CopyAll(copy, fd) && ::ftruncate(fd, st.st_size) == 0 &&
                      ::fsync(fd) == 0;
    ::close(copy);
    // The copy is not removed on this path, because it holds the whole old text while the file may
    // not; the message says where it is.
    if (!back)
        throw EFileRefused("запись не удалась (" + kvdir::IoErrorText(code) +
                           "), и прежний текст не удалось вернуть: он сохранён в " + copyPath);
    ::unlink(copyPath.c_str());
    // Reached with the old text back in the file, so this is reported as an ordinary failure to
    // write.
    kvdir::RaiseIoError(code);
}

}  // namespace

std::unique_ptr<kvdir::TByteSource> OpenInput(const std::string& name) {
    NameLeftCopiesBeside(name);
    return std::make_unique<TInputFile>(name);
}

void WriteOutFile(const std::string& given, std::string_view bytes, const std::string& notThisFile) {
    bool exists = false;
    // From here on the resolved name is used, so the copy or the temporary file lands in the
    // folder of the real file and not in that of a link to it.
    const std::string name = Follow(given, exists);
    NameLeftCopiesBeside(name);
    if (!exists) return WriteNewFile(name, bytes);
    int fd;
    // Without O_TRUNC, as the old text must last until it is copied, and O_RDWR because the
    // copying reads it. Links are resolved by now, so O_NOFOLLOW makes the open fail on one put
    // there since.
    do fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Not opened: a folder or a device says what it is.
        struct stat st;
        if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RefuseKind(st.st_mode);
        RaiseErrno();
    }
    struct stat st, input;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno;
        const mode_t mode = st.st_mode;
        ::close(fd);
        if (code == 0 || !S_ISREG(mode)) RefuseKind(mode);
        kvdir::RaiseIoError(code);
    }
    // Device and inode find the input under another path or a hard link too. This has to come
    // before WriteInPlace, which would overwrite the source of the text.
    if (!notThisFile.empty() && ::stat(notThisFile.c_str(), &input) == 0 && input.st_dev == st.st_dev &&
        input.st_ino == st.st_ino) {
        ::close(fd);
        RefuseSameFile(notThisFile);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // WriteInPlace leaves the descriptor open when it throws, so it is closed here and the error
    // goes on unchanged.
    try {
        WriteInPlace(fd, name, bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno();
}

std::string FileErrorText(const Exception& error, bool writing) {
    const auto* io = dynamic_cast<const EInOutError*>(&error);
    if (!io) return error.what();
    const EInOutError& e = *io;
    const std::string runtime = std::string(" (") + e.what() + ")";
    switch (e.ErrorCode) {
    // A file missing on writing would simply be created, so the same code then means that its
    // folder is not there.
    case ENOENT: return (writing ? "нет такой папки" : "нет такого файла") + runtime;
    case EACCES:
    case EPERM: return (writing ? "нет права записывать этот файл" : "нет права читать этот файл") + runtime;
    case EISDIR: return "это папка, а не файл" + runtime;
    case EROFS: return "диск только для чтения" + runtime;
    case ENOSPC: return "на диске нет места" + runtime;
    case ELOOP: return "ссылки ведут по кругу" + runtime;
    default: return (writing ? "не удалось записать файл: " : "не удалось прочитать файл: ") + std::string(e.what());
    }
}

// Nothing to wait for here: the wait serves a Windows console window that closes together with the
// tool.
void WaitForKeyIfOwnConsole() {}

#endif

}  // namespace kvtel
