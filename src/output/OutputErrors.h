#pragma once
// The exceptions the output component raises.
#include <stdexcept>

// Run-time failures of the output component.
class ELowLVPCMError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A property set to a value it does not accept.
class EPropertyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The general input/output error.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
