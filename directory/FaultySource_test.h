#pragma once
// For tests: a file of the platform that reads as usual up to a given byte
// and then fails as a disk does, with the platform's error number for a
// failed read (raised through the file layer, as its own failures are).
#include <cstddef>
#include <cstdint>
#include <string>

#include "../common/Exceptions.h"
#include "FileLayer.h"

#ifdef _WIN32
#include <windows.h>
inline constexpr int ReadFaultCode = ERROR_READ_FAULT;  // 30
#else
#include <cerrno>
inline constexpr int ReadFaultCode = EIO;  // 5
#endif

class TFaultyFile final : public kvdir::TByteSource {
public:
    TFaultyFile(const std::string& name, uint64_t failAt) : file_(name), left_(failAt) {}
    size_t Read(char* buffer, size_t size) override {
        if (left_ == 0) kvdir::RaiseIoError(ReadFaultCode);
        const size_t got = file_.Read(buffer, size < left_ ? size : size_t(left_));
        left_ -= got;
        return got;
    }
    void Close() override { file_.Close(); }
    uint64_t SizeHint() const override { return file_.SizeHint(); }

private:
    kvdir::TReadFile file_;
    uint64_t left_;
};
