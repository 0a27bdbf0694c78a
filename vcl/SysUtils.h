#pragma once
// The error kinds raised by the form library. Each message is in
// Windows-1251; the application's error box shows it with a full stop.
#include <string>
#include <utility>

#include "../common/Exceptions.h"

// "Cannot create file %s": the file, or its replacement, cannot be made.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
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
