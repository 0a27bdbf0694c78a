#pragma once
// A file of the platform, named in UTF-16 (a folder's name can hold any
// letter), opened for reading or writing and closed on every path. Reading
// and writing go through it in pieces of at most 1 MiB, the size one call of
// the platform is asked to move.
#ifdef _WIN32
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TFileStream {
public:
    // Opens an existing file for reading, letting other programs read it at
    // the same time but not write it. Check Valid().
    static TFileStream OpenRead(const std::wstring& path);
    // Opens an existing file for writing alone, emptied first.
    static TFileStream Rewrite(const std::wstring& path);
    // Opens an existing file, reached through any link, for reading and
    // writing alone, as it is: the file itself, with its owner, rights and
    // other names. Valid only where the user may write that file.
    static TFileStream OpenReadWrite(const std::wstring& path);
    // Creates a file that must not exist yet, for reading, writing and
    // Discard alone, with the security descriptor `security` (bytes as
    // UserOnlySecurity gives them; empty: the folder's defaults).
    static TFileStream CreateNew(const std::wstring& path, const std::string& security);
    // Creates a file that must not exist yet, for writing alone, which the
    // platform deletes when it is closed, however the program ends: a file
    // that lives on only by a second name given to it (LinkAs).
    static TFileStream CreateTransient(const std::wstring& path);

    TFileStream(TFileStream&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    TFileStream& operator=(TFileStream&&) = delete;
    ~TFileStream() { Close(); }

    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    // A plain file on a disk, not a device or a pipe.
    bool IsDiskFile() const;
    // Its size in bytes, or nothing when the platform cannot tell.
    std::optional<uint64_t> Size() const;

    // Reads up to `size` bytes into `buffer`; fewer only at the end of the
    // file. Raises EReadError ("Stream read error") when reading fails.
    size_t Read(char* buffer, size_t size);
    // Writes all of `data`. Raises EWriteError ("Stream write error").
    void Write(std::string_view data);
    // Goes back to the start. Raises EWriteError.
    void Rewind();
    // Ends the file where the last write ended. Raises EWriteError.
    void Truncate();
    // Makes the written data reach the device (a full disk may only show
    // then). Raises EWriteError.
    void Flush();
    // Flush, then closes the file. Raises EWriteError.
    void Commit();
    // Closes the file; false when the platform reports an error.
    bool Close();
    // Gives the file `path` (a transient file's name) a second name,
    // `name`, which it keeps when the first goes; false, with the
    // platform's error, when the name is taken or the file system has no
    // second names.
    static bool LinkAs(const std::wstring& path, const std::wstring& name);
    // Closes and deletes a file made by CreateNew, whatever rights it was
    // given; false when it could not be deleted.
    bool Discard();

private:
    explicit TFileStream(HANDLE h) : h_(h) {}
    HANDLE h_;
};

// A security descriptor that opens a new file to the user who runs the
// program alone, as CreateNew takes it; empty where it cannot be made.
std::string UserOnlySecurity();

// The process's current directory.
std::wstring CurrentDirectory();
#endif
