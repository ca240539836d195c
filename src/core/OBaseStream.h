#pragma once
// OBaseStream: the output side of the byte streams, an interface. The HTTP
// client writes response bodies into one; the task data file is another
// implementation.
//
// Contract
// - Write(source, count) appends count bytes and returns count, or -1 when
//   the write failed; a failing implementation records why in the error
//   pair.
// - Close() ends the output and releases what the stream holds; Clear()
//   discards what has been written so far (an implementation may keep
//   contents it does not own, such as a file's).
// - The error pair (error type, error code; both 0 until a write fails) is
//   set by the implementation and read by the owner of a transfer once the
//   transfer is over. The types are those of the HTTP requests: 0 ok,
//   1 sys, 2 crt, 3 user, 4 http, 5 curl, 6 webkit, 7 dp.
// - One thread at a time; no locking. The virtual operations keep this
//   order: destructor, Write, Close, Clear.

#include <cstddef>
#include <cstdint>

class OBaseStream {
public:
    virtual ~OBaseStream() = default;
    virtual int Write(const void* source, std::size_t count) = 0;
    virtual void Close() = 0;
    virtual void Clear() = 0;

    std::int32_t ErrorCode() const { return errorCode_; }
    std::int32_t ErrorType() const { return errorType_; }

protected:
    OBaseStream() = default;
    OBaseStream(const OBaseStream&) = default;
    OBaseStream& operator=(const OBaseStream&) = default;

    void SetError(std::int32_t errorType, std::int32_t errorCode)
    {
        errorType_ = errorType;
        errorCode_ = errorCode;
    }

private:
    std::int32_t errorCode_ = 0;
    std::int32_t errorType_ = 0;
};
