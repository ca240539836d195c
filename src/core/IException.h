#pragma once
// IException: the base of the exceptions this program throws
// (ProtoValueException, CFileExException).
//
// Contract
// - A plain value: code, message, and the source position of the throw.
//   Thrown by value, caught by reference; copying is cheap enough.
// - ToString() renders "[Exception]%s(%d): code:%d errMsg:%s" with the
//   source file, line, code and message, and nothing else.
// - Report() logs that text as an error line (as text, never as a format),
//   then calls OnReport() with it; it returns true. OnReport() is the hook
//   of subclasses; the base returns true and does nothing.
// - Throw<E>(code, message) builds an E, stamps the caller's source
//   position and throws it.
// - Any thread; an exception object is used by one thread at a time.

#include <string>

class IException {
public:
    IException(int code, std::wstring message) : code_(code), message_(std::move(message)) {}
    virtual ~IException() = default;

    virtual void ToString(std::wstring& out) const;
    virtual bool OnReport(const std::wstring& reportText);
    virtual bool Report();

    int Code() const { return code_; }
    const std::wstring& Message() const { return message_; }
    const std::wstring& SourceFile() const { return sourceFile_; }
    int SourceLine() const { return sourceLine_; }

    // Stamps the position of the throw: the compiler's 8-bit file name is
    // taken as UTF-8 and kept wide.
    void SetSourcePosition(const char* file, int line);

    // The default arguments take the position of the call site (both
    // compilers in use provide these built-ins).
    template <class E>
    [[noreturn]] static void Throw(int code, std::wstring message, const char* file = __builtin_FILE(),
                                   int line = __builtin_LINE())
    {
        E e(code, std::move(message));
        e.SetSourcePosition(file, line);
        throw e;
    }

protected:
    IException(const IException&) = default;
    IException& operator=(const IException&) = default;

private:
    int code_ = 0;
    std::wstring message_;
    std::wstring sourceFile_;
    int sourceLine_ = 0;
};
