#pragma once
// CurlNotifications: posts the notifications of a transfer to the main
// thread, where they reach the transfer's CurlListener.
//
// Contract
// - Any thread. Each Post* builds a main-thread task that holds a reference
//   to the transfer and copies of the values, and posts it with
//   PostToMainThread; it never calls the listener itself.
// - When the task runs (main thread, in posting order) it calls the
//   listener operation of the same name only if the transfer then has a
//   listener; otherwise the notification is dropped.

#include <cstdint>

#include "core/ProtoValue.h"
#include "thread/CRefPtr.h"

class CCurlBase;

namespace CurlNotifications {

void PostTransferDone(const CRefPtr<CCurlBase>& transfer, int code);
void PostTransferRemoved(const CRefPtr<CCurlBase>& transfer);
void PostTransferStarted(const CRefPtr<CCurlBase>& transfer);
void PostRecvProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes);
void PostSendProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes);
void PostResponseHeader(const CRefPtr<CCurlBase>& transfer, int status, const ProtoValue& headers);

}  // namespace CurlNotifications
