/*
 * Drives the lifecycle of each transfer on its own thread, using four lists under one lock.
 * Main-thread calls only queue into the pending and remove lists. Each pass moves pending
 * transfers into the multi handle and removals into the removed list, releases removed easy
 * handles outside the lock, drives the multi handle and reports finished transfers. The multi
 * handle pointer is copied under the lock and used without it, so network work never blocks the
 * main thread's calls.
 */
#include "http/CCurlWorkshop.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "http/CurlNotifications.h"
#include "logger/Log.h"
#include "thread/CAutoLock.h"

namespace {

constexpr int kWaitMs = 5;
constexpr std::chrono::milliseconds kIdleSleep{1};

bool Holds(const std::list<CRefPtr<CCurlBase>>& list, const CCurlBase* transfer)
{
    for (const CRefPtr<CCurlBase>& entry : list) {
        if (entry.Get() == transfer) {
            return true;
        }
    }
    return false;
}

// Only the first match is erased, so a transfer queued twice stays in the list once.
bool EraseFirst(std::list<CRefPtr<CCurlBase>>& list, const CCurlBase* transfer)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->Get() == transfer) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

// Takes the transfer's easy handle out of `multi` and releases it.
void ReleaseFromMulti(CURLM* multi, CCurlBase& transfer)
{
    CURL* easy = transfer.EasyHandle();
    if (easy == nullptr) {
        return;
    }
    // The handle leaves the multi handle before cleanup. With no multi handle only the easy handle
    // is released.
    if (multi != nullptr) {
        curl_multi_remove_handle(multi, easy);
    }
    transfer.ReleaseEasyHandle();
}

}  // namespace

CCurlWorkshop::~CCurlWorkshop()
{
    if (multiHandle_ != nullptr) {
        curl_multi_cleanup(multiHandle_);
        multiHandle_ = nullptr;
    }
    removeList_.clear();
    pendingList_.clear();
    runningList_.clear();
    removedList_.clear();
}

void CCurlWorkshop::Init()
{
    CAutoLock guard(lock_);
    if (multiHandle_ != nullptr) {
        return;
    }
    multiHandle_ = curl_multi_init();
    LOG_INFO(L"CCurlWorkshop::Init() %x", reinterpret_cast<uintptr_t>(multiHandle_));
}

void CCurlWorkshop::UnInit()
{
    CAutoLock guard(lock_);
    LOG_INFO(L"CCurlWorkshop::UnInit() %x", reinterpret_cast<uintptr_t>(multiHandle_));
    if (multiHandle_ != nullptr) {
        for (const CRefPtr<CCurlBase>& transfer : runningList_) {
            ReleaseFromMulti(multiHandle_, *transfer);
        }
        curl_multi_cleanup(multiHandle_);
        multiHandle_ = nullptr;
    }
    removeList_.clear();
    pendingList_.clear();
    runningList_.clear();
}

bool CCurlWorkshop::AddCurl(const CRefPtr<CCurlBase>& transfer)
{
    CAutoLock guard(lock_);
    if (multiHandle_ == nullptr) {
        return false;
    }
    pendingList_.push_back(transfer);
    // Undoes a removal that was queued but not yet processed.
    EraseFirst(removeList_, transfer.Get());
    return true;
}

bool CCurlWorkshop::RemoveCurl(const CRefPtr<CCurlBase>& transfer)
{
    CAutoLock guard(lock_);
    if (multiHandle_ == nullptr) {
        return false;
    }
    QueueRemoval(transfer);
    return true;
}

void CCurlWorkshop::Run()
{
    while (!stopRequested.load()) {
        const bool running = PumpOnce();
        const int finished = ReadDoneMessages();
        // Sleeps only when nothing runs and nothing finished, so an idle thread does not spin
        // while a busy one loops straight on.
        if (!running && finished == 0 && !stopRequested.load()) {
            std::this_thread::sleep_for(kIdleSleep);
        }
    }
}

bool CCurlWorkshop::PumpOnce()
{
    if (stopRequested.load()) {
        return false;
    }
    // Queues are handled first, so transfers added since the last pass join before the wait.
    ProcessQueues();
    CURLM* multi = nullptr;
    {
        CAutoLock guard(lock_);
        multi = multiHandle_;
    }
    if (multi == nullptr) {
        return false;
    }
    int descriptors = 0;
    // The 5 ms wait bounds a pass, and with it how long a stop request waits.
    curl_multi_wait(multi, nullptr, 0, kWaitMs, &descriptors);
    bool stillRunning = false;
    CURLMcode result = CURLM_OK;
    do {
        int runningCount = 0;
        result = curl_multi_perform(multi, &runningCount);
        stillRunning = stillRunning || runningCount > 0;
    } while (result == CURLM_CALL_MULTI_PERFORM);
    return stillRunning;
}

void CCurlWorkshop::ProcessQueues()
{
    TransferList released;
    CURLM* multi = nullptr;
    {
        CAutoLock guard(lock_);
        multi = multiHandle_;
        for (const CRefPtr<CCurlBase>& transfer : pendingList_) {
            if (!transfer->IsActive()) {
                QueueRemoval(transfer);
            }
        }
        for (const CRefPtr<CCurlBase>& transfer : runningList_) {
            if (!transfer->IsActive()) {
                QueueRemoval(transfer);
            }
        }
        // Removals run before additions, so a pending transfer that was removed or deactivated is
        // erased from the pending list before it can enter the multi handle.
        while (!removeList_.empty()) {
            const CRefPtr<CCurlBase> transfer = removeList_.front();
            removeList_.pop_front();
            removedList_.push_back(transfer);
            EraseTransfer(transfer.Get());
            CurlNotifications::PostTransferRemoved(transfer);
        }
        while (!pendingList_.empty()) {
            const CRefPtr<CCurlBase> transfer = pendingList_.front();
            pendingList_.pop_front();
            CURL* easy = transfer->EasyHandle();
            // A transfer that fails here was already popped and is stored nowhere, so its
            // reference is dropped here.
            if (multi != nullptr && easy != nullptr && curl_multi_add_handle(multi, easy) == CURLM_OK) {
                CurlNotifications::PostTransferStarted(transfer);
                runningList_.push_back(transfer);
            }
        }
        // Handles are released after the lock is dropped. `released` holds the workshop's last
        // references, so a transfer may be destroyed on this thread when it goes out of scope.
        released.swap(removedList_);
    }
    for (const CRefPtr<CCurlBase>& transfer : released) {
        ReleaseFromMulti(multi, *transfer);
    }
}

int CCurlWorkshop::ReadDoneMessages()
{
    CURLM* multi = nullptr;
    {
        CAutoLock guard(lock_);
        multi = multiHandle_;
    }
    if (multi == nullptr) {
        return 0;
    }
    int finished = 0;
    while (true) {
        int left = 0;
        const CURLMsg* message = curl_multi_info_read(multi, &left);
        if (message == nullptr) {
            break;
        }
        if (message->msg == CURLMSG_DONE) {
            CURL* const easy = message->easy_handle;
            const int code = static_cast<int>(message->data.result);
            // A handle that is no longer in the running list, for example one already removed, is
            // ignored, so Done is reported only for running transfers.
            const CRefPtr<CCurlBase> transfer = FindRunning(easy);
            if (transfer) {
                ++finished;
                // Posted before the erase, so the task's reference keeps the transfer alive; the
                // easy handle is then released outside the lock.
                CurlNotifications::PostTransferDone(transfer, code);
                {
                    CAutoLock guard(lock_);
                    EraseTransfer(transfer.Get());
                }
                ReleaseFromMulti(multi, *transfer);
            }
        }
        // Messages not yet read stay queued in libcurl for the next pass.
        if (stopRequested.load()) {
            break;
        }
    }
    return finished;
}

void CCurlWorkshop::EraseTransfer(const CCurlBase* transfer)
{
    if (!EraseFirst(runningList_, transfer)) {
        EraseFirst(pendingList_, transfer);
    }
}

void CCurlWorkshop::QueueRemoval(const CRefPtr<CCurlBase>& transfer)
{
    if (!Holds(removeList_, transfer.Get())) {
        removeList_.push_back(transfer);
    }
}

CRefPtr<CCurlBase> CCurlWorkshop::FindRunning(CURL* handle)
{
    CAutoLock guard(lock_);
    for (const CRefPtr<CCurlBase>& transfer : runningList_) {
        if (transfer->EasyHandle() == handle) {
            return transfer;
        }
    }
    return nullptr;
}
