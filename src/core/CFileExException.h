#pragma once
// CFileExException: thrown by CFileEx when a file operation fails. It adds
// nothing to IException: the code is the system error of the failing call
// (an errno value, see platform/LastError.h) or -12 for a short write; the
// message is the file name for write failures and empty otherwise; the
// source position is that of the throw. Thrown by value, caught by
// reference.

#include "core/IException.h"

class CFileExException : public IException {
public:
    using IException::IException;
};
