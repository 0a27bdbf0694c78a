// The pane's files: its text saved safely, the reference texts read into
// it, and the save dialog as the main window sets it up.
#include "PaneFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One row: the text as a file might hold it and the text expected after conversion.
struct BreakCase {
    const char* name;
    std::string in;
    std::string out;
};

class LineBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaks, BecomeCrLfAndNothingElseChanges) {
    EXPECT_EQ(NormalizeLineBreaks(GetParam().in), GetParam().out);
}

// A CR directly followed by LF is one break; any other CR or LF is a break by itself. So "\n\r"
// gives two, and "\r\r\n" gives two as well: a lone CR, then a pair. The row with the NUL passes
// explicit lengths, 5 in and 6 out, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreaks,
    testing::Values(BreakCase{"Empty", "", ""},
                    BreakCase{"CrLfStaysOneBreak", "a\r\nb\r\n", "a\r\nb\r\n"},
                    BreakCase{"LoneLf", "a\nb\n", "a\r\nb\r\n"},
                    BreakCase{"LoneCr", "a\rb\r", "a\r\nb\r\n"},
                    BreakCase{"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
                    BreakCase{"CrCrLf", "\r\r\n", "\r\n\r\n"},
                    BreakCase{"NoBreakAtTheEndAddsNone", "last", "last"},
                    BreakCase{"CtrlZAndNulAreKept", std::string("a\x1a\0b\n", 5), std::string("a\x1a\0b\r\n", 6)},
                    BreakCase{"CyrillicBytesAreKept", "\xcf\xee\xec\xee\xf9\xfc\n", "\xcf\xee\xec\xee\xf9\xfc\r\n"}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// The bound is 200,000 * 132 * 2 = 52,800,000 bytes, twice the size of such a result.
TEST(PaneCapacity, HoldsTheLargestSearchResultWithRoomToSpare) {
    // 200,000 directory lines of 130 characters, each with CR LF.
    EXPECT_GT(PaneCapacity(), size_t(200000) * 132 * 2);
}

}  // namespace

#ifdef _WIN32

#include "vcl/Dialogs.h"
#include "vcl/Win1251.h"
#include "vcl/testdata/actions/TestCases.h"
#include "vcl/testdata/actions/TestProcess.h"

namespace {

std::wstring CurrentDir() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    return std::wstring(buffer, n);
}

// Taken during static initialization, before a test can move the current directory. The
// StartFolder test uses it both as the expected value and to move back.
const std::wstring kDirAtStart = CurrentDir();

// Exception messages and the dialog's narrow properties are Windows-1251, so expected paths go
// through the same conversion before they are compared.
std::string Win1251Of(const std::wstring& s) { return WideToWin1251(s); }

// The names in a folder, sorted.
std::vector<std::wstring> NamesIn(const std::wstring& path) {
    // A folder that cannot be listed gives an empty list, the same as an empty one. The sort makes
    // the result independent of the order in which the file system returns names.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring n = fd.cFileName;
        if (n != L"." && n != L"..") names.push_back(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder for each test, removed with whatever it holds.
class Folder {
public:
    Folder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        // The process id and tick count keep parallel and repeated runs apart, and the serial
        // number separates folders made within one tick.
        path_ = std::wstring(temp) + L"kv-fileutil-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++serial);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~Folder() { Remove(path_); }
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Names in the folder, sorted.
    std::vector<std::wstring> Names() const { return NamesIn(path_); }

    // Works depth first, since RemoveDirectoryW refuses a folder that still has entries. Handles
    // opened by a test must be closed before this runs, or their files may stay and keep the
    // folder alive.
    static void Remove(const std::wstring& path) {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring n = fd.cFileName;
                if (n == L"." || n == L"..") continue;
                const std::wstring full = path + L"\\" + n;
                // A read-only file cannot be deleted, and some tests leave one behind. The
                // directory check below uses the attributes found by the search, so this change
                // does not disturb it.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(full);
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(h, &fd));
            // The search handle must be closed first, because an open one keeps the folder in use.
            FindClose(h);
        }
        RemoveDirectoryW(path.c_str());
    }

private:
    std::wstring path_;
};

// Repeats a run of 50 byte values from the seed on: 'A' gives 65 to 114, while 'a' gives 97 to 146
// and so includes bytes above ASCII.
std::string Bytes(int n, char seed) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(seed + i % 50);
    return s;
}

// Turns the outcome of a call into a string, so one comparison checks both the type and the text
// of the error. An E gives its bare message, another standard exception gets the prefix "other
// error: ", and a normal return gives "no error". The handler for E has to stand first, or the
// general one would take it.
template <class E>
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
    }
    return "no error";
}

// ----------------------------------------------------------------- saving

TEST(SaveText, WritesTheTextByteForByteAndReplacesAnOldFileWhole) {
    Folder dir;
    const std::wstring file = dir / L"result.txt";
    ASSERT_TRUE(testproc::WriteFile(file, Bytes(5000, 'a')));  // longer than what follows
    // The cases are saved one after another over the same file, starting with the empty text over
    // 5000 bytes, so remains of a longer old file would show. The last text has an explicit length
    // of 33 to carry its NUL.
    const std::string cases[] = {
        "",  // an empty pane gives an empty file
        "2233445 \xc8\xc2\xc0\xcd\xce\xc2 \xc8\xc2\xc0\xcd\r\n2233446 \xcf\xc5\xd2\xd0\xce\xc2\r\n",
        std::string("no line end, a NUL \0 and Ctrl-Z \x1a", 33),
    };
    for (const std::string& text : cases) {
        SaveTextToFile(file, text);
        EXPECT_EQ(testproc::ReadFile(file), text);
        EXPECT_EQ(dir.Names(), std::vector<std::wstring>{L"result.txt"}) << "a temporary file was left";
    }
}

// No attributes are found for the target, so saving goes on to the temporary file and fails there.
// The error must still name the target, and the missing folder must not be created.
TEST(SaveText, AFolderThatDoesNotExistCannotBeCreatedIn) {
    Folder dir;
    const std::wstring file = dir / L"missing\\result.txt";
    EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(file, "x\r\n"); }),
              "Cannot create file " + Win1251Of(file));
    EXPECT_TRUE(dir.Names().empty());
}

// The two cases fail at different stages. The read-only target is turned away by the attribute
// check, before a temporary file exists. The open one fails at the final move, after the new text
// is written, so there the temporary file has to be cleaned up.
TEST(SaveText, ATargetThatCannotBeReplacedKeepsItsText) {
    struct Case {
        const char* name;
        // Returns a handle the test must close, or INVALID_HANDLE_VALUE when the block needs none.
        std::function<HANDLE(const std::wstring&)> block;  // makes the target irreplaceable
    };
    const Case cases[] = {
        {"read-only",
         [](const std::wstring& f) {
             SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
             return INVALID_HANDLE_VALUE;
         }},
        {"open in another program",
         [](const std::wstring& f) {
             // FILE_SHARE_DELETE is left out, and that is what keeps the file from being replaced
             // while this handle is open.
             return CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         }},
    };
    for (const Case& c : cases) {
        Folder dir;
        const std::wstring file = dir / L"old.txt";
        ASSERT_TRUE(testproc::WriteFile(file, "old text\r\n"));
        HANDLE held = c.block(file);
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(file, "new text\r\n"); }),
                  "Cannot create file " + Win1251Of(file))
            << c.name;
        // Closed before the folder is removed at the end of the loop body; the held file could not
        // be deleted otherwise.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(testproc::ReadFile(file), "old text\r\n") << c.name;
        EXPECT_EQ(dir.Names(), std::vector<std::wstring>{L"old.txt"}) << c.name;
    }
}

// The directory attribute alone decides here: the name is refused before a temporary file is made
// beside it.
TEST(SaveText, ANameThatIsAFolderCannotBeCreated) {
    Folder dir;
    const std::wstring sub = dir / L"taken.txt";
    CreateDirectoryW(sub.c_str(), nullptr);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(sub, "x"); }), "Cannot create file " + Win1251Of(sub));
    EXPECT_EQ(dir.Names(), std::vector<std::wstring>{L"taken.txt"});
}

// A folder whose name Windows-1251 cannot write.
const wchar_t kWideFolder[] = L"R\u00e9sum\u00e9_\u65e5\u672c";  // Résumé_日本

TEST(SaveText, AFolderNamedOutsideWindows1251IsWrittenInAndNamedInFull) {
    Folder dir;
    const std::wstring folder = dir / kWideFolder;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring file = folder + L"\\x.txt";
    const std::string text = "2233445 \xc8\xc2\xc0\xcd\xce\xc2 \xc8\xc2\xc0\xcd\r\n2233446 \xcf\xc5\xd2\xd0\xce\xc2\r\n";
    SaveTextToFile(file, text);
    EXPECT_EQ(testproc::ReadFile(file), text);
    EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{L"x.txt"});

    struct Case {
        const char* name;
        std::wstring file;
    };
    // Makes the file just written serve as the first failing target; the second lies in a
    // subfolder that does not exist.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    const Case cases[] = {{"a read-only file", file}, {"a folder that is not there", folder + L"\\\u043d\u0435\u0442\\x.txt"}};
    for (const Case& c : cases) {
        std::wstring wide;
        std::string narrow;
        // Caught by hand because MessageOf returns just the narrow message. If nothing is thrown,
        // both strings stay empty and the comparisons below fail.
        try {
            SaveTextToFile(c.file, "new\r\n");
        } catch (const EFCreateError& e) {
            wide = e.WideMessage();
            narrow = e.Message();
        }
        // The wide message must hold the path unconverted, while the narrow one holds its
        // Windows-1251 form.
        EXPECT_EQ(wide, L"Cannot create file " + c.file) << c.name;
        EXPECT_EQ(narrow, "Cannot create file " + Win1251Of(c.file)) << c.name;
    }
    EXPECT_EQ(testproc::ReadFile(file), text);
}

// A small file system mounted for one test: full devices and read-only
// folders need one (the tests run as root, whom folder permissions do not
// stop). Where mounting is not allowed the test says so and is skipped.
class Mounted {
public:
    // options: e.g. "size=64k"; readOnly remounts it read-only after
    // `prepare` has put files in.
    Mounted(const std::string& options, bool readOnly, const std::function<void(const std::wstring&)>& prepare) {
        unix_ = "/tmp/" + testproc::UniqueName("kv-mount");
        ok_ = testproc::RunUnix("mkdir -p " + unix_ + " && mount -t tmpfs -o " + options + " tmpfs " + unix_) == 0;
        if (!ok_) return;
        mounted_ = true;
        prepare(Path());
        if (readOnly) ok_ = testproc::RunUnix("mount -o remount,ro " + unix_) == 0;
    }
    ~Mounted() {
        if (mounted_) testproc::RunUnix("umount " + unix_);
        testproc::RunUnix("rmdir " + unix_);
    }
    bool Ok() const { return ok_; }
    std::wstring Path() const { return testproc::WindowsPath(unix_); }
    const std::string& Unix() const { return unix_; }

private:
    std::string unix_;
    bool ok_ = false;
    bool mounted_ = false;
};

TEST(SaveText, AFullDeviceIsAWriteErrorAndTheOldFileStays) {
    const std::string old = Bytes(2000, 'A');
    Mounted disk("size=64k", false, [&](const std::wstring& p) { testproc::WriteFile(p + L"\\old.txt", old); });
    if (!disk.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
    const std::wstring file = disk.Path() + L"\\old.txt";
    // The text is 1 << 20 = 1,048,576 bytes against a device of 64 KB, so writing the temporary
    // file must fail. EWriteError has to come through the cleanup unchanged instead of turning
    // into EFCreateError.
    EXPECT_EQ(MessageOf<EWriteError>([&] { SaveTextToFile(file, Bytes(1 << 20, 'a')); }), "Stream write error");
    EXPECT_EQ(testproc::ReadFile(file), old);
    EXPECT_EQ(NamesIn(disk.Path()), std::vector<std::wstring>{L"old.txt"});
}

TEST(SaveText, AReadOnlyFolderCannotBeCreatedIn) {
    Mounted disk("size=64k", true, [](const std::wstring& p) { testproc::WriteFile(p + L"\\old.txt", "old\r\n"); });
    if (!disk.Ok()) GTEST_SKIP() << "cannot mount a read-only file system here";
    // An existing name and a new one must fail alike, since the temporary file needs a writable
    // folder in both cases.
    for (const wchar_t* name : {L"old.txt", L"new.txt"}) {
        const std::wstring file = disk.Path() + L"\\" + name;
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(file, "text\r\n"); }),
                  "Cannot create file " + Win1251Of(file));
    }
    EXPECT_EQ(testproc::ReadFile(disk.Path() + L"\\old.txt"), "old\r\n");
    EXPECT_EQ(NamesIn(disk.Path()), std::vector<std::wstring>{L"old.txt"});
}

// ------------------------------------------- saving over an existing file

// A folder of /tmp, named both ways: the Unix side sets what Win32 cannot
// (modes, owners, links) and reads it back.
class UnixFolder {
public:
    explicit UnixFolder(const char* mode = "755") : unix_("/tmp/" + testproc::UniqueName("kv-save")) {
        testproc::RunUnix(std::string("mkdir -m ") + mode + " " + unix_);
    }
    ~UnixFolder() { testproc::RunUnix("rm -rf " + unix_); }
    UnixFolder(const UnixFolder&) = delete;
    UnixFolder& operator=(const UnixFolder&) = delete;

    const std::string& Unix() const { return unix_; }
    std::wstring Path() const { return testproc::WindowsPath(unix_); }
    std::wstring operator/(const std::string& name) const { return testproc::WindowsPath(unix_ + "/" + name); }
    // Runs `command` in the folder; true when it succeeded.
    bool Run(const std::string& command) const { return testproc::RunUnix("cd " + unix_ + " && " + command) == 0; }
    // What the file system says of `name`: rights, owner, number of names,
    // kind ("600 0 1 regular file"), not following a link.
    std::string Stat(const std::string& name) const {
        const std::string out = unix_ + ".stat";
        testproc::RunUnix("stat -c '%a %u %h %F' " + unix_ + "/" + name + " > " + out);
        std::string text = testproc::ReadFile(testproc::WindowsPath(out));
        DeleteFileW(testproc::WindowsPath(out).c_str());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    std::vector<std::wstring> Names() const { return NamesIn(Path()); }

private:
    std::string unix_;
};

// Points the user's temporary folder at one of the test's own while it
// lives, so that what a save keeps there can be seen.
class OwnTempFolder {
public:
    explicit OwnTempFolder(const std::wstring& folder) {
        wchar_t old[MAX_PATH] = {};
        had_ = GetEnvironmentVariableW(L"TMP", old, MAX_PATH) > 0;
        old_ = old;
        SetEnvironmentVariableW(L"TMP", folder.c_str());
    }
    ~OwnTempFolder() { SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }

private:
    bool had_ = false;
    std::wstring old_;
};

const std::string kOld = "the old text, longer than the new one\r\n";
const std::string kNew = "2233445 \xc8\xc2\xc0\xcd\xce\xc2\r\n";

TEST(SaveText, AnExistingFileIsWrittenInPlaceAndKeepsItsRightsOwnerAndNames) {
    struct Case {
        const char* name;
        const char* prepare;  // run in the folder, which holds old.txt with the old text
        const char* saved;    // the name saved to
        std::vector<std::pair<const char*, const char*>> stats;  // name, what Stat says afterwards
        std::vector<const char*> withNewText;
    };
    const Case cases[] = {
        {"a private file", "chmod 600 old.txt", "old.txt", {{"old.txt", "600 0 1 regular file"}}, {"old.txt"}},
        {"another user's file", "chown 65533:65533 old.txt && chmod 640 old.txt", "old.txt",
         {{"old.txt", "640 65533 1 regular file"}}, {"old.txt"}},
        {"a symbolic link", "chmod 600 old.txt && ln -s old.txt link.txt", "link.txt",
         {{"link.txt", "777 0 1 symbolic link"}, {"old.txt", "600 0 1 regular file"}}, {"link.txt", "old.txt"}},
        {"a file with a second name", "chmod 644 old.txt && ln old.txt second.txt", "old.txt",
         {{"old.txt", "644 0 2 regular file"}, {"second.txt", "644 0 2 regular file"}}, {"old.txt", "second.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnixFolder dir, temp;
        OwnTempFolder useTemp(temp.Path());
        ASSERT_TRUE(testproc::WriteFile(dir / "old.txt", kOld));
        ASSERT_TRUE(dir.Run(c.prepare));
        const std::vector<std::wstring> before = dir.Names();
        SaveTextToFile(dir / c.saved, kNew);
        for (const auto& [name, stat] : c.stats) EXPECT_EQ(dir.Stat(name), stat) << name;
        for (const char* name : c.withNewText) EXPECT_EQ(testproc::ReadFile(dir / name), kNew) << name;
        EXPECT_EQ(dir.Names(), before) << "a file was left or lost";
        EXPECT_TRUE(temp.Names().empty()) << "the copy of the old text was left";
    }
}

// Without the user's temporary folder the copy of the old text lies beside
// the file; a write that fails half-way (a full device) puts it back, and no
// copy is left either way.
TEST(SaveText, AWriteThatFailsHalfWayPutsTheOldTextBackIntoTheSameFile) {
    const std::string old = Bytes(2000, 'A');
    Mounted disk("size=64k", false, [&](const std::wstring& p) { testproc::WriteFile(p + L"\\old.txt", old); });
    if (!disk.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
    ASSERT_EQ(testproc::RunUnix("cd " + disk.Unix() + " && chmod 600 old.txt && ln old.txt second.txt"), 0);
    UnixFolder temp;
    struct Case {
        const char* name;
        std::wstring temp;
    };
    const Case cases[] = {{"the copy in the temporary folder", temp.Path()},
                          {"the copy beside the file", temp / "missing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnTempFolder useTemp(c.temp);
        const std::wstring file = disk.Path() + L"\\old.txt";
        EXPECT_EQ(MessageOf<EWriteError>([&] { SaveTextToFile(file, Bytes(1 << 20, 'a')); }), "Stream write error");
        // (Compared whole, not printed: a failure would print a megabyte.)
        EXPECT_TRUE(testproc::ReadFile(file) == old) << "the old text is gone";
        EXPECT_TRUE(testproc::ReadFile(disk.Path() + L"\\second.txt") == old) << "the file lost its second name";
        EXPECT_EQ(NamesIn(disk.Path()), (std::vector<std::wstring>{L"old.txt", L"second.txt"}));
        EXPECT_TRUE(temp.Names().empty());
    }
    const std::string stat = "stat -c '%a %h' " + disk.Unix() + "/old.txt | grep -qx '600 2'";
    EXPECT_EQ(testproc::RunUnix(stat), 0) << "the file's rights or names changed";
}

// A name that is no plain file takes no text: a pipe would hold the save
// until someone reads it, a device swallows it.
TEST(SaveText, ANameThatIsAPipeOrADeviceIsNotWritten) {
    UnixFolder dir;
    ASSERT_TRUE(dir.Run("mkfifo pipe.txt && ln -s /dev/null null.txt"));
    for (const char* name : {"pipe.txt", "null.txt"}) {
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(dir / name, kNew); }),
                  "Cannot create file " + Win1251Of(dir / name))
            << name;
    }
    EXPECT_EQ(dir.Stat("pipe.txt"), "644 0 1 fifo");
    EXPECT_EQ(dir.Stat("null.txt"), "777 0 1 symbolic link");
    EXPECT_EQ(dir.Names(), (std::vector<std::wstring>{L"null.txt", L"pipe.txt"}));
}

// A link that leads to no file: refused, and the link stays a link (a new
// file moved to its name would take its place, and the file it names would
// never be written).
TEST(SaveText, ALinkThatLeadsToNoFileIsRefusedAndStaysALink) {
    UnixFolder dir;
    ASSERT_TRUE(dir.Run("ln -s missing.txt link.txt"));
    EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(dir / "link.txt", kNew); }),
              "Cannot create file " + Win1251Of(dir / "link.txt") + " (a link to a file that does not exist)");
    EXPECT_EQ(dir.Stat("link.txt"), "777 0 1 symbolic link");
    // (Listed by the system: Wine's listing shows no such link.)
    EXPECT_TRUE(dir.Run("[ $(ls -A | wc -l) -eq 1 ]")) << "a file was left or made";
}

// The old texts a killed save left are found by their names: the file's
// name, the mark, six characters; nothing else in the folder.
TEST(SaveText, TheOldTextsAKilledSaveLeftAreFoundByTheirNames) {
    UnixFolder dir;
    ASSERT_TRUE(dir.Run("touch tel.txt.kvarnis-old-00A1B2 result.txt.kvarnis-old-FFFFFF tel.txt.kvarnis-old-0A1 "
                        ".kvarnis-old-00A1B2 kv1A2B.tmp tel.txt && mkdir dir.kvarnis-old-000000"));
    EXPECT_EQ(OldTextsLeftIn(dir.Path()),
              (std::vector<std::wstring>{dir / "result.txt.kvarnis-old-FFFFFF", dir / "tel.txt.kvarnis-old-00A1B2"}));
    // A save that ends leaves none.
    UnixFolder temp;
    OwnTempFolder useTemp(temp.Path());
    ASSERT_TRUE(testproc::WriteFile(dir / "tel.txt", kOld));
    SaveTextToFile(dir / "tel.txt", kNew);
    EXPECT_TRUE(OldTextsLeftIn().empty());
}

// A save killed while it writes a new name leaves nothing in the folder: a
// second run of this program saves a large text to a new name on a thread
// of its own and ends itself the moment a file shows in the folder, the
// way a kill ends it (no handler of its own runs). When the save was whole
// before it was caught, the run is made again.
const char kKilledSaveDir[] = "KV_KILLED_SAVE_DIR";

TEST(SaveText, ASaveKilledWhileItWritesANewNameLeavesNothing) {
    UnixFolder dir;
    // A save that ends leaves the file alone.
    SaveTextToFile(dir / "whole.txt", kNew);
    EXPECT_EQ(testproc::ReadFile(dir / "whole.txt"), kNew);
    EXPECT_TRUE(dir.Run("[ $(ls -A | wc -l) -eq 1 ] && rm whole.txt")) << "a temporary file was left";
    std::string folder;
    for (wchar_t ch : dir.Path()) folder += static_cast<char>(ch);
    bool caught = false;
    for (int run = 0; run < 5 && !caught; ++run) {
        std::string output;
        testproc::RunSelf("KilledSave.*", {{kKilledSaveDir, folder}}, {}, {}, &output);
        caught = output.find("killed while saving") != std::string::npos;
        ASSERT_TRUE(caught || dir.Run("rm new.txt")) << "the second run neither saved nor was killed:\n" << output;
    }
    ASSERT_TRUE(caught) << "each save was whole before a file showed";
    EXPECT_TRUE(dir.Run("[ $(ls -A | wc -l) -eq 0 ]")) << "left: " << (dir.Run("ls -lA >&2"), "(above)");
}

TEST(KilledSave, EndsItselfWhileSaving) {
    const std::wstring folder = Win1251ToWide(testproc::Env(kKilledSaveDir));
    if (folder.empty()) GTEST_SKIP() << "run by SaveText.ASaveKilledWhileItWritesANewNameLeavesNothing";
    const std::string text(size_t(128) << 20, 'a');
    std::atomic<bool> saved = false;
    std::thread saver([&] {
        SaveTextToFile(folder + L"\\new.txt", text);
        saved = true;
    });
    while (!saved) {
        WIN32_FIND_DATAW entry;
        const HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &entry);
        bool shown = false;
        if (h != INVALID_HANDLE_VALUE) {
            do shown = wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0 &&
                       wcscmp(entry.cFileName, L"new.txt") != 0;
            while (!shown && FindNextFileW(h, &entry));
            FindClose(h);
        }
        if (shown) {
            printf("killed while saving\n");
            fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 9);
        }
    }
    saver.join();
}

// ------------------------------------------------ saving as another user

// The rights cases need a user whom the file system's rights bind (root's
// bind nothing): the test runs its cases in a second run of itself as the
// user nobody (65534), in a prefix of its own, over files of a third user
// (65533). The folder they share is given to that run in KV_RIGHTS_DIR.
//   group/   2775, group nogroup: other.txt of the third user, 644
//   locked/  555: mine.txt of nobody, 644; writeonly.txt of nobody, 200
const char kRightsDir[] = "KV_RIGHTS_DIR";
const char kRightsCases[] = "AsAnotherUser.*";

TEST(SaveText, TheUsersRightToWriteTheFileDecidesWhateverTheFolderAllows) {
    if (testproc::RunUnix("[ $(id -u) = 0 ] && command -v setpriv") != 0)
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    UnixFolder dir;
    const std::string prepare =
        "mkdir -m 2775 group && chgrp 65534 group && printf 'other text' > group/other.txt && "
        "chown 65533:65534 group/other.txt && chmod 644 group/other.txt && "
        "mkdir locked && printf 'mine' > locked/mine.txt && chown 65534:65534 locked/mine.txt && "
        "chmod 644 locked/mine.txt && printf 'unread' > locked/writeonly.txt && "
        "chown 65534:65534 locked/writeonly.txt && chmod 200 locked/writeonly.txt && chmod 555 locked && "
        "mkdir home && chown 65534:65534 home";
    ASSERT_TRUE(dir.Run(prepare));
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_TRUE(CopyFileW(self, (dir / "test.exe").c_str(), FALSE));
    const std::string home = dir.Unix() + "/home";
    std::string folder;
    for (wchar_t ch : dir.Path()) folder += static_cast<char>(ch);
    const int status = testproc::RunSelf(
        kRightsCases,
        {{"HOME", home}, {"USER", "nobody"}, {"WINEPREFIX", home + "/prefix"}, {"WINEDEBUG", "-all"},
         {"WINEDLLOVERRIDES", "mscoree,mshtml="}, {kRightsDir, folder}},
        "setpriv --reuid=65534 --regid=65534 --clear-groups", dir / "test.exe");
    testproc::RunUnix("WINEPREFIX=" + home + "/prefix setpriv --reuid=65534 --regid=65534 --clear-groups wineserver -k");
    EXPECT_EQ(status, 0) << "the cases as another user failed";
    // What only the file system tells: whose each file is now.
    EXPECT_EQ(dir.Stat("group/other.txt"), "644 65533 1 regular file");
    EXPECT_EQ(dir.Stat("locked/mine.txt"), "644 65534 1 regular file");
    EXPECT_EQ(testproc::ReadFile(dir / "locked/writeonly.txt"), "unread");
    EXPECT_EQ(dir.Stat("group/new.txt").substr(4), "65534 1 regular file");
}

std::wstring RightsFolder() { return Win1251ToWide(testproc::Env(kRightsDir)); }

TEST(AsAnotherUser, AFileTheUserMayNotWriteIsRefusedAndKeptInAFolderTheUserMayWrite) {
    if (RightsFolder().empty()) GTEST_SKIP() << "run by SaveText.TheUsersRightToWriteTheFileDecides...";
    const std::wstring group = RightsFolder() + L"\\group";
    EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(group + L"\\other.txt", kNew); }),
              "Cannot create file " + Win1251Of(group + L"\\other.txt"));
    EXPECT_EQ(testproc::ReadFile(group + L"\\other.txt"), "other text");
    // A new name there is saved as ever.
    SaveTextToFile(group + L"\\new.txt", kNew);
    EXPECT_EQ(testproc::ReadFile(group + L"\\new.txt"), kNew);
    EXPECT_EQ(NamesIn(group), (std::vector<std::wstring>{L"new.txt", L"other.txt"}));
}

TEST(AsAnotherUser, AFileTheUserMayWriteIsSavedInAFolderTheUserMayNotWrite) {
    if (RightsFolder().empty()) GTEST_SKIP() << "run by SaveText.TheUsersRightToWriteTheFileDecides...";
    const std::wstring locked = RightsFolder() + L"\\locked";
    SaveTextToFile(locked + L"\\mine.txt", kNew);
    EXPECT_EQ(testproc::ReadFile(locked + L"\\mine.txt"), kNew);
    // A new name cannot be made there, as ever.
    EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(locked + L"\\new.txt", kNew); }),
              "Cannot create file " + Win1251Of(locked + L"\\new.txt"));
    // Nor can the old text be kept when the temporary folder cannot take
    // it either: then nothing is written.
    {
        OwnTempFolder noTemp(locked + L"\\missing");
        EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(locked + L"\\mine.txt", "other\r\n"); }),
                  "Cannot create file " + Win1251Of(locked + L"\\mine.txt"));
    }
    EXPECT_EQ(testproc::ReadFile(locked + L"\\mine.txt"), kNew);
    // A file the user may write but not read: its old text could not be
    // kept, so it is not written.
    EXPECT_EQ(MessageOf<EFCreateError>([&] { SaveTextToFile(locked + L"\\writeonly.txt", kNew); }),
              "Cannot create file " + Win1251Of(locked + L"\\writeonly.txt"));
    EXPECT_EQ(NamesIn(locked), (std::vector<std::wstring>{L"mine.txt", L"writeonly.txt"}));
}

TEST(AsAnotherUser, TheFirstSaveOpensInTheUsersDocumentsOnlyWhereTheStartFolderRefusesNewFiles) {
    if (RightsFolder().empty()) GTEST_SKIP() << "run by SaveText.TheUsersRightToWriteTheFileDecides...";
    const std::wstring documents = DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(FirstSaveFolder(RightsFolder() + L"\\locked"), documents);
    const std::wstring group = RightsFolder() + L"\\group";
    EXPECT_EQ(FirstSaveFolder(group), L"");
    const std::vector<std::wstring> names = NamesIn(group);
    EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](const std::wstring& n) { return n == L"other.txt" || n == L"new.txt"; }))
        << "the trial file was left";
}

// -------------------------------------------------------- reference texts

TEST(ReferenceText, IsReadByItsBareNameWithLineBreaksMadeCrLf) {
    // A fixture with LF-only breaks and Cyrillic text, as an editor on
    // another system would leave it.
    wchar_t here[MAX_PATH];
    // The fixture is looked up from the current directory, so the tests have to be started in the
    // folder that holds testdata.
    GetCurrentDirectoryW(MAX_PATH, here);
    const std::string raw = testproc::ReadFile(std::wstring(here) + L"\\testdata\\actions\\lf-only.txt");
    ASSERT_FALSE(raw.empty()) << "fixture missing";
    // The size check at the end counts one added byte for each LF, which holds just while the
    // fixture has no CR.
    ASSERT_EQ(raw.find('\r'), std::string::npos);
    const std::string text = ReadReferenceText(std::wstring(here) + L"\\testdata\\actions", "lf-only.txt");
    EXPECT_EQ(text, NormalizeLineBreaks(raw));
    EXPECT_EQ(text.size(), raw.size() + static_cast<size_t>(std::count(raw.begin(), raw.end(), '\n')));
}

// The 254 bytes include NUL and Ctrl-Z, which must neither end the text nor be dropped. The empty
// file checks that a size of zero is no error.
TEST(ReferenceText, EveryByteButTheBreaksComesBackUnchanged) {
    Folder dir;
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') all += static_cast<char>(b);
    for (const std::string& content : {std::string(), all}) {
        ASSERT_TRUE(testproc::WriteFile(dir / L"code.txt", content));
        EXPECT_EQ(ReadReferenceText(dir.Path(), "code.txt"), content);
    }
}

// Three causes give the same error: help.txt is missing, FIDO.txt is a folder and code.txt is held
// by a writer. The message carries the bare name, not the folder.
TEST(ReferenceText, ThatCannotBeOpenedIsNamedByItsBareName) {
    Folder dir;
    CreateDirectoryW((dir / L"FIDO.txt").c_str(), nullptr);  // a folder of that name
    ASSERT_TRUE(testproc::WriteFile(dir / L"code.txt", "codes\r\n"));
    // The writer itself shares reading and writing, so the refusal comes from the reading side,
    // which does not share writing.
    HANDLE writer = CreateFileW((dir / L"code.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    for (const char* name : {"help.txt", "FIDO.txt", "code.txt"})
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadReferenceText(dir.Path(), name); }),
                  std::string("Cannot open file ") + name);
    CloseHandle(writer);

    // Another program reading it at the same time is no obstacle.
    HANDLE reader = CreateFileW((dir / L"code.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    EXPECT_EQ(ReadReferenceText(dir.Path(), "code.txt"), "codes\r\n");
    CloseHandle(reader);
}

TEST(ReferenceText, LargerThanThePaneIsRefused) {
    Folder dir;
    struct Case {
        const char* name;
        std::string content;
        bool fits;
    };
    // With a capacity of 100, the 101 bytes fail the check of the file size. The 60 line feeds
    // pass that check but become 120 bytes as CR LF, so the second check, after the conversion,
    // refuses them.
    const Case cases[] = {
        {"exactly the capacity", std::string(100, 'x'), true},
        {"one byte more", std::string(101, 'x'), false},
        {"grows past it when its breaks become CR LF", std::string(60, '\n'), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testproc::WriteFile(dir / L"help.txt", c.content));
        const std::string message = MessageOf<EOutOfCapacity>([&] { ReadReferenceText(dir.Path(), "help.txt", 100); });
        EXPECT_EQ(message, c.fits ? "no error" : "Text exceeds memo capacity") << c.name;
    }
}

TEST(ReferenceText, AHugeFileIsRefusedBeforeItIsRead) {
    // 100 MB, made sparse so the test stays quick; reading it whole would
    // take that much memory.
    Folder dir;
    HANDLE h = CreateFileW((dir / L"help.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 100LL * 1000 * 1000;
    // Moving the pointer and setting the end of file gives the file its size without writing
    // content.
    SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(h));
    // The handle shares nothing, so it must be closed first; otherwise opening would fail with
    // EFOpenError and the size would never be looked at.
    CloseHandle(h);
    EXPECT_EQ(MessageOf<EOutOfCapacity>([&] { ReadReferenceText(dir.Path(), "help.txt"); }),
              "Text exceeds memo capacity");
}

TEST(ReferenceText, ReplacesThePaneUnlessItShowsThatTextAlready) {
    Folder dir;
    ASSERT_TRUE(testproc::WriteFile(dir / L"help.txt", "Help line one\nHelp line two\n"));
    TMemoModel model;
    std::array<int, 256> widths;
    widths.fill(1);
    model.SetCharWidths(widths, 8);
    // The strings object works on the model, so text set through the pane and the selection read
    // from the model belong together.
    TMemoStrings pane(model);
    int changes = 0;
    pane.OnChange = [&] { ++changes; };
    pane.Add("2233445 HIT");
    // Moves the selection away from the start, so that finding it at 0 later proves the new text
    // reset it.
    model.SetSel(3, 5);

    ShowReferenceText(pane, "help.txt", dir.Path());
    EXPECT_EQ(pane.Text(), "Help line one\r\nHelp line two\r\n");
    EXPECT_EQ(model.SelStart(), 0u);
    EXPECT_EQ(model.SelLength(), 0u);

    // The same button again: nothing moves.
    model.SetSel(4, 9);
    // Cleared so that just the second call is counted. The file has LF breaks and the pane CR LF;
    // the comparison is made after the conversion, so the texts are equal and SetText is not
    // called.
    changes = 0;
    ShowReferenceText(pane, "help.txt", dir.Path());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(model.SelStart(), 4u);
    EXPECT_EQ(model.SelLength(), 5u);

    // A text that cannot be shown leaves the pane as it was.
    EXPECT_THROW(ShowReferenceText(pane, "FIDO.txt", dir.Path()), EFOpenError);
    EXPECT_EQ(pane.Text(), "Help line one\r\nHelp line two\r\n");
    EXPECT_EQ(model.SelStart(), 4u);
}

TEST(StartFolder, IsWhereTheProgramStartedWhateverTheCurrentDirectoryIsNow) {
    Folder dir;
    ASSERT_TRUE(SetCurrentDirectoryW(dir.Path().c_str()));
    const std::wstring start = StartFolder();
    // Moves back before the check and before the folder is removed, since Windows does not delete
    // a folder that is a process's current directory.
    SetCurrentDirectoryW(kDirAtStart.c_str());
    EXPECT_EQ(start, kDirAtStart);
}

// ------------------------------------------------------------ save dialog

// The main window's save dialog settings.
const wchar_t kTitle[] = L"Сохранение результатов поиска в файл...";

// The filter pairs a description with its mask across the bar, and the default extension is given
// without a dot. The tests below rely on that extension to turn hits into hits.txt.
void SetUpAsTheMainWindowDoes(TSaveDialog& dialog) {
    dialog.SetTitle(Win1251Of(kTitle));
    dialog.SetFilter(Win1251Of(L"Текстовые документы|*.txt"));
    dialog.SetDefaultExt("txt");
}

// Reads the save dialog (the name it offers, its folder and title), then
// types `name` into it and presses Save, or cancels it, from another thread
// while the dialog runs on this one.
struct DialogDriver {
    // Filled by the callback on the driver's thread; read these fields only after Run has
    // returned.
    std::wstring offered;
    std::wstring folder;
    std::wstring title;
    bool found = false;

    template <class F>
    bool Run(const std::wstring& name, bool cancel, F&& execute) {
        // The driver must exist before execute, because the modal dialog holds this thread until
        // it is closed. The callback reads the offered name first, as typing a new one would
        // overwrite it.
        testcase::TDialogDriver driver(GetCurrentThreadId(), [&](HWND dlg) {
            offered = testcase::OfferedName(dlg);
            folder = testcase::ShownFolder(dlg);
            wchar_t buffer[MAX_PATH] = {};
            GetWindowTextW(dlg, buffer, MAX_PATH);
            title = buffer;
            if (cancel) {
                // Posted rather than sent, so the driver's thread does not wait for the dialog to
                // handle its own closing.
                PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
            } else {
                testcase::SaveAs(dlg, name);
            }
        });
        const bool ok = execute();
        // Finish comes before Seen and before the return, because the callback refers to this
        // object and to the arguments of Run.
        driver.Finish();
        found = driver.Seen();
        return ok;
    }
};

TEST(SaveDialog, AddsTheExtensionOffersTheLastNameAndLeavesTheCurrentDirectory) {
    Folder dir;
    const std::wstring before = CurrentDir();
    TSaveDialog dialog(nullptr);
    SetUpAsTheMainWindowDoes(dialog);
    dialog.SetFileName("last-result.txt");
    DialogDriver driver;
    const bool ok = driver.Run(dir / L"hits", false, [&] { return dialog.Execute(); });
    // Checked first, since without a dialog the other values would be empty and their failures
    // misleading.
    ASSERT_TRUE(driver.found) << "the dialog did not appear";
    EXPECT_TRUE(ok);
    EXPECT_EQ(driver.title, kTitle);
    EXPECT_EQ(driver.offered, L"last-result.txt");
    const std::wstring name = Win1251ToWide(dialog.FileName());
    // Compared without regard to case, as Windows file names are.
    EXPECT_EQ(_wcsicmp(name.c_str(), (dir / L"hits.txt").c_str()), 0) << dialog.FileName();
    EXPECT_EQ(CurrentDir(), before);
    EXPECT_TRUE(dir.Names().empty()) << "the dialog itself wrote a file";
}

TEST(SaveDialog, KeepsANameOutsideWindows1251WholeAndOffersItAgain) {
    Folder dir;
    const std::wstring folder = dir / kWideFolder;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    TSaveDialog dialog(nullptr);
    SetUpAsTheMainWindowDoes(dialog);
    DialogDriver driver;
    const bool ok = driver.Run(folder + L"\\hits", false, [&] { return dialog.Execute(); });
    ASSERT_TRUE(driver.found) << "the dialog did not appear";
    EXPECT_TRUE(ok);
    // The wide property is checked because the narrow one cannot carry this folder name.
    EXPECT_EQ(_wcsicmp(dialog.FileNameW().c_str(), (folder + L"\\hits.txt").c_str()), 0);

    // The next time it opens in that folder with that name.
    DialogDriver again;
    // The same dialog object is opened again, so what it offers comes from the name kept after the
    // first run. Cancelling returns false and must leave that name in place, as the last check
    // confirms.
    EXPECT_FALSE(again.Run(L"", true, [&] { return dialog.Execute(); }));
    ASSERT_TRUE(again.found);
    EXPECT_EQ(again.offered, L"hits.txt");
    EXPECT_EQ(_wcsicmp(again.folder.c_str(), folder.c_str()), 0) << Win1251Of(again.folder);
    EXPECT_EQ(_wcsicmp(dialog.FileNameW().c_str(), (folder + L"\\hits.txt").c_str()), 0);
}

// Here the name was set by code and not chosen in an earlier run; cancelling must keep it just the
// same.
TEST(SaveDialog, CancelKeepsTheName) {
    TSaveDialog dialog(nullptr);
    SetUpAsTheMainWindowDoes(dialog);
    dialog.SetFileName("kept.txt");
    DialogDriver driver;
    const bool ok = driver.Run(L"", true, [&] { return dialog.Execute(); });
    ASSERT_TRUE(driver.found);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dialog.FileName(), "kept.txt");
}

}  // namespace
#endif
