#pragma once
// CCurlWorkshop: the worker thread that drives the HTTP transfers of one
// HTTP stack through one libcurl multi handle, and reports every change of
// a transfer's state to the transfer's listener on the main thread.
//
// Contract
// - Main thread: Init, UnInit, AddCurl, RemoveCurl, StartThread,
//   StopThread. The workshop thread runs Run and, inside it, the libcurl
//   callbacks of the transfers (CCurlBase). Nothing of the main thread is
//   touched from the workshop thread except through PostToMainThread.
// - Init() creates the multi handle once (a second call does nothing);
//   UnInit() (with the thread stopped) takes every running transfer out,
//   releases its easy handle and the multi handle, and forgets the pending
//   and the to-be-removed transfers, posting nothing.
// - AddCurl(transfer): true when the transfer was queued to enter the multi
//   handle at the next pass (and an earlier RemoveCurl of it that the
//   workshop has not handled yet is undone); false when there is no multi
//   handle (before Init, after UnInit or when it could not be created).
//   The transfer's easy handle must be fully configured before the call.
// - RemoveCurl(transfer): true when the transfer was queued to be taken
//   out at the next pass; false when there is no multi handle.
// - Every list holds a reference, so a transfer lives at least while the
//   workshop knows it; a transfer is identified by its pointer.
// - Notifications (each a main-thread task holding the transfer):
//   OnTransferStarted when it enters the multi handle; OnTransferDone with
//   libcurl's result once when the multi handle reports it finished (the
//   workshop releases the easy handle right after posting it);
//   OnTransferRemoved once when it is taken out, asked for by RemoveCurl or
//   because it became inactive. A transfer without an easy handle, or that
//   the multi handle refuses, is dropped without a notification.
// - Run waits at most 5 ms for network activity per pass (1 ms of sleep
//   when nothing runs), so StopThread returns within a few milliseconds
//   plus the callbacks in progress. The lock is never held across a
//   libcurl call that does network work.
// - Lifecycle: construct, Init, StartThread; at the end StopThread with
//   kInfinite (the thread finishes its pass), UnInit, destroy. UnInit and
//   the destructor must not run while the thread does.

#include <curl/curl.h>

#include <list>

#include "http/CCurlBase.h"
#include "thread/CLock.h"
#include "thread/CRefPtr.h"
#include "thread/CSimpleThread.h"

class CCurlWorkshop : public CSimpleThread {
public:
    CCurlWorkshop() = default;
    ~CCurlWorkshop() override;
    CCurlWorkshop(const CCurlWorkshop&) = delete;
    CCurlWorkshop& operator=(const CCurlWorkshop&) = delete;

    void Init();
    void UnInit();
    bool AddCurl(const CRefPtr<CCurlBase>& transfer);
    bool RemoveCurl(const CRefPtr<CCurlBase>& transfer);

protected:
    void Run() override;

private:
    using TransferList = std::list<CRefPtr<CCurlBase>>;

    // One pass over the lists and the multi handle; true while the multi
    // handle still runs transfers.
    bool PumpOnce();
    void ProcessQueues();
    // Reports finished transfers; their count.
    int ReadDoneMessages();
    // Erases `transfer` from the running list, else from the pending list
    // (first match). Lock held.
    void EraseTransfer(const CCurlBase* transfer);
    // Queues `transfer` for removal unless it already is. Lock held.
    void QueueRemoval(const CRefPtr<CCurlBase>& transfer);
    // The running transfer whose easy handle is `handle`, or null.
    CRefPtr<CCurlBase> FindRunning(CURL* handle);

    CURLM* multiHandle_ = nullptr;
    TransferList pendingList_;
    TransferList runningList_;
    TransferList removeList_;
    TransferList removedList_;
    CLock lock_;
};
