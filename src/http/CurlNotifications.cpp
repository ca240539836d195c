/*
 * Turns transfer events raised on any thread into main-thread calls on the transfer's listener.
 * Each Post function hands PostToMainThread one of the Run functions below, together with the
 * transfer reference and the event's values. When the task later runs on the main thread, the Run
 * function looks up the listener again and forwards the event, or drops it when the listener has
 * been cleared in the meantime.
 */
#include "http/CurlNotifications.h"

#include "http/CCurlBase.h"
#include "http/CurlListener.h"
#include "thread/MainThreadTask.h"

namespace CurlNotifications {
namespace {

void RunTransferDone(const CRefPtr<CCurlBase>& transfer, int code)
{
    // The listener is read when the task runs, not when it was posted, so clearing it before
    // queued tasks run silences them instead of reaching a listener that is gone.
    if (CurlListener* listener = transfer->Listener()) {
        listener->OnTransferDone(transfer, code);
    }
}

void RunTransferRemoved(const CRefPtr<CCurlBase>& transfer, int code)
{
    if (CurlListener* listener = transfer->Listener()) {
        listener->OnTransferRemoved(transfer, code);
    }
}

void RunTransferStarted(const CRefPtr<CCurlBase>& transfer, int code)
{
    if (CurlListener* listener = transfer->Listener()) {
        listener->OnTransferStarted(transfer, code);
    }
}

void RunRecvProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes)
{
    if (CurlListener* listener = transfer->Listener()) {
        listener->OnRecvProgress(transfer, bytes);
    }
}

void RunSendProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes)
{
    if (CurlListener* listener = transfer->Listener()) {
        listener->OnSendProgress(transfer, bytes);
    }
}

void RunResponseHeader(const CRefPtr<CCurlBase>& transfer, int status, const ProtoValue& headers)
{
    if (CurlListener* listener = transfer->Listener()) {
        listener->OnResponseHeader(transfer, status, headers);
    }
}

}  // namespace

void PostTransferDone(const CRefPtr<CCurlBase>& transfer, int code)
{
    PostToMainThread(&RunTransferDone, transfer, code);
}

void PostTransferRemoved(const CRefPtr<CCurlBase>& transfer)
{
    // Removal and start carry no result of their own, so the listener always receives 0 as the
    // code.
    PostToMainThread(&RunTransferRemoved, transfer, 0);
}

void PostTransferStarted(const CRefPtr<CCurlBase>& transfer)
{
    PostToMainThread(&RunTransferStarted, transfer, 0);
}

void PostRecvProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes)
{
    PostToMainThread(&RunRecvProgress, transfer, bytes);
}

void PostSendProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes)
{
    PostToMainThread(&RunSendProgress, transfer, bytes);
}

void PostResponseHeader(const CRefPtr<CCurlBase>& transfer, int status, const ProtoValue& headers)
{
    PostToMainThread(&RunResponseHeader, transfer, status, headers);
}

}  // namespace CurlNotifications
