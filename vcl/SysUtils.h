#pragma once
// The error kinds raised by the form library. Each message is in
// Windows-1251; the application's error box shows it with a full stop.
#include <string>
#include <utility>

#include "../common/Exceptions.h"
#include "Win1251.h"

// An error whose message names a file. The name is kept in UTF-16, as the
// user gave it, since a folder's name can hold any letter; Message() has it
// in Windows-1251, with '?' for the letters that code page lacks, and the
// application's error box shows WideMessage().
class EFileNameError : public Exception {
public:
    explicit EFileNameError(std::string message)
        : Exception(std::move(message)), wide_(Win1251ToWide(Message())) {}
    // `text` (Windows-1251) followed by the file name.
    EFileNameError(const std::string& text, const std::wstring& fileName)
        : Exception(text + WideToWin1251(fileName)), wide_(Win1251ToWide(text) + fileName) {}
    const std::wstring& WideMessage() const noexcept { return wide_; }

private:
    std::wstring wide_;
};

// "Cannot create file %s": the file, or its replacement, cannot be made.
class EFCreateError : public EFileNameError {
public:
    using EFileNameError::EFileNameError;
};

// "Cannot open file %s": the file cannot be opened for reading.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// "Stream write error": writing failed part way (a full disk, say).
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// "Stream read error": reading failed part way.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// "Text exceeds memo capacity": more text than the pane holds.
class EOutOfCapacity : public Exception {
public:
    using Exception::Exception;
};

// A printer that cannot be found, opened or written to.
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// Data that is not a picture this program can read.
class EInvalidGraphic : public Exception {
public:
    explicit EInvalidGraphic(std::string message) : Exception(std::move(message)) {}
};

// GDI could not make the object a picture needs.
class EOutOfResources : public Exception {
public:
    explicit EOutOfResources(std::string message) : Exception(std::move(message)) {}
};

// A form description that cannot be read: malformed text, an unknown class,
// property or handler. The message names the culprit and, for the text, the
// line.
class EFormError : public Exception {
public:
    explicit EFormError(std::string message) : Exception(std::move(message)) {}
};
