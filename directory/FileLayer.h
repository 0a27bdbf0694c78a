#pragma once
// A thin sequential reader over the platform's own file calls, so that the
// error codes the loader reports are the platform's.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvdir {

class TReadFile {
public:
    // Opens for reading; raises EInOutError on failure.
    explicit TReadFile(const std::string& utf8Name);
    ~TReadFile();  // closes quietly if Close was not called
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    // Reads up to size bytes; returns 0 at the end of the file. Raises
    // EInOutError on failure.
    size_t Read(char* buffer, size_t size);
    // Raises EInOutError when the platform reports a failure.
    void Close();
    // The file's size as the platform reports it, 0 when it cannot tell.
    uint64_t SizeHint() const;

private:
#ifdef _WIN32
    void* handle_;
#else
    int fd_;
#endif
    bool open_ = false;
};

// The runtime's text for an I/O error code of this platform.
std::string IoErrorText(int code);
// Raises EInOutError for code.
[[noreturn]] void RaiseIoError(int code);

}  // namespace kvdir
