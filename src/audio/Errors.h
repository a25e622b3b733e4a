#pragma once
#include <stdexcept>
#include <string>

// A file that exists but cannot be opened for reading.
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const std::string& FileName);
};

// A record field that is not a number.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static EConvertError NotAFloat(const std::string& Text);
    static EConvertError NotAnInteger(const std::string& Text);
};
