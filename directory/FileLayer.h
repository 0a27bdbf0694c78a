#pragma once
// A thin sequential reader over the platform's own file calls, so that the
// error codes the loader reports are the platform's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kvdir {

// What the loader reads from in order: a file of the platform, or a stand-in
// of the tests (that fails where a disk would).
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Reads up to size bytes; returns 0 at the end. Raises EInOutError on
    // failure.
    virtual size_t Read(char* buffer, size_t size) = 0;
    // Raises EInOutError when the platform reports a failure.
    virtual void Close() = 0;
    // The bytes to be read as the platform reports them, 0 when it cannot
    // tell.
    virtual uint64_t SizeHint() const = 0;
};

class TReadFile final : public TByteSource {
public:
    // Opens for reading; raises EInOutError on failure. On Windows a name
    // that is not a plain file (a device, a pipe) is refused as access
    // denied.
    explicit TReadFile(const std::string& utf8Name);
    ~TReadFile() override;  // closes quietly if Close was not called
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    size_t Read(char* buffer, size_t size) override;
    void Close() override;
    uint64_t SizeHint() const override;  // the file's size

private:
#ifdef _WIN32
    void* handle_;
#else
    int fd_;
#endif
    bool open_ = false;
};

// How the loader opens tel.txt (LoadDirectoryFrom with a file name): a
// TReadFile. A seam for tests of the window, which put a source that fails
// in the middle of the file in its place; the program never changes it.
using TOpenSource = std::unique_ptr<TByteSource> (*)(const std::string& utf8Name);
std::unique_ptr<TByteSource> OpenFile(const std::string& utf8Name);
extern TOpenSource OpenSource;

// The runtime's text for an I/O error code of this platform.
std::string IoErrorText(int code);
// Raises EInOutError for code.
[[noreturn]] void RaiseIoError(int code);

}  // namespace kvdir
