// libFuzzer: the loader on arbitrary bytes, from memory and from a file,
// checked against a plain reading of the line rules. The fuzz build has a
// small table and tiny read pieces (see CMakeLists.txt), so that a full
// table, and lines and breaks across pieces, are reached: past the table's
// end the first MaxDirLines entries are kept, and the truncation is
// reported exactly when an entry was left out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../common/Exceptions.h"
#include "Directory.h"
#include "LineRules.h"

namespace {

// The harness's own code is left out of the coverage feedback: only the
// loader's branches should steer the fuzzer.
#define KV_HARNESS __attribute__((no_sanitize("coverage")))

KV_HARNESS void Check(const std::vector<std::string>& expected, void (*load)(std::string_view),
           std::string_view bytes) {
    const bool leftOut = expected.size() > size_t(MaxDirLines);
    bool reported = false;
    try {
        load(bytes);
    } catch (const EInOutError&) {
        std::abort();
    } catch (const Exception& e) {
        if (e.Message() != DirectoryTruncatedMessage) std::abort();
        reported = true;
    }
    if (reported != leftOut) std::abort();
    const size_t kept = leftOut ? size_t(MaxDirLines) : expected.size();
    if (DirLineCount != int32_t(kept) + 1) std::abort();
    for (int32_t i = 1; i < DirLineCount; ++i)
        if (DirLines[i] != expected[size_t(i - 1)]) std::abort();
    if (!DirLines[DirLineCount].empty()) std::abort();
}

// The file each input is written to: one per process, on a memory file
// system where there is one (writing and cutting a disk file cost more than
// the load itself), kept open so that each input costs one cut and one write.
// Its name is removed at once, so that no run leaves it behind; the loader
// opens it by the name of the open descriptor.
struct TInputFile {
    std::string name;
    int fd = -1;
};

KV_HARNESS const TInputFile& InputFile() {
    static const TInputFile file = [] {
        struct stat st;
        const char* dir = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
        TInputFile f;
        const std::string name = std::string(dir) + "/kv_load_fuzz-" + std::to_string(getpid()) + ".txt";
        f.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (f.fd < 0 || ::unlink(name.c_str()) != 0) std::abort();
        f.name = "/proc/self/fd/" + std::to_string(f.fd);
        return f;
    }();
    return file;
}

KV_HARNESS void LoadFromFile(std::string_view bytes) {
    const TInputFile& f = InputFile();
    if (::ftruncate(f.fd, 0) != 0 ||
        ::pwrite(f.fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        std::abort();
    LoadDirectoryFrom(f.name);
}

KV_HARNESS void LoadFromBytes(std::string_view bytes) { LoadDirectoryFromBytes(bytes); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto expected = ReferenceLines(bytes);
    Check(expected, LoadFromBytes, bytes);
    Check(expected, LoadFromFile, bytes);
    return 0;
}
