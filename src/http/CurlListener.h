#pragma once
// CurlListener: receives the notifications of transfers (CCurlBase).
//
// Contract
// - Every operation is called on the main thread only, by a main-thread task
//   that the workshop thread or a transfer callback posted; calls arrive in
//   posting order. A task calls its operation only while the transfer still
//   has a listener (CCurlBase::Listener() not null when the task runs).
// - `transfer` is held by the task for the whole call, so it is alive; the
//   listener must not touch its easy handle (the workshop may be releasing
//   it at the same time).
// - The listener is not owned by the transfers that point to it: its owner
//   keeps it alive, or clears the transfers' listener, until every task
//   that may name it has run or been discarded.
// - The operations keep this order: OnTransferDone, OnRecvProgress,
//   OnSendProgress, OnResponseHeader, OnTransferRemoved, OnTransferStarted,
//   then the destructor.

#include <cstdint>

#include "core/ProtoValue.h"
#include "thread/CRefPtr.h"

class CCurlBase;

class CurlListener {
public:
    // The multi handle reported the transfer finished; `code` is libcurl's
    // result (0 for success).
    virtual void OnTransferDone(const CRefPtr<CCurlBase>& transfer, int code) = 0;
    // Body bytes received since the last report.
    virtual void OnRecvProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes) = 0;
    // Upload bytes handed to libcurl by the call that reported.
    virtual void OnSendProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes) = 0;
    // One header block ended (a copy of the fields so far), or a line of a
    // response whose status is outside 100..399 arrived (an empty map).
    virtual void OnResponseHeader(const CRefPtr<CCurlBase>& transfer, int status, const ProtoValue& headers) = 0;
    // The transfer was taken out of the workshop (asked for, or inactive);
    // `code` is always 0.
    virtual void OnTransferRemoved(const CRefPtr<CCurlBase>& transfer, int code) = 0;
    // The transfer entered the multi handle; `code` is always 0.
    virtual void OnTransferStarted(const CRefPtr<CCurlBase>& transfer, int code) = 0;
    virtual ~CurlListener() = default;

protected:
    CurlListener() = default;
    CurlListener(const CurlListener&) = default;
    CurlListener& operator=(const CurlListener&) = default;
};
