#pragma once
// The error types of the whole program, at the bottom of the layers so that
// every folder may raise and catch them: the directory loader, which depends
// on nothing else, raises them; vcl/ adds its own kinds by deriving from
// Exception.
#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    // The message as the error box shows it: Windows-1251 bytes.
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A failed file operation; ErrorCode is the platform's own error number.
class EInOutError : public Exception {
public:
    EInOutError(std::string message, int errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};
