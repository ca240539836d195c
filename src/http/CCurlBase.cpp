/*
 * Bridges libcurl's C callbacks to the virtual handlers of a transfer and throttles the progress
 * reports posted to the main thread. Each callback turns libcurl's user pointer back into the
 * transfer, gives nothing to an inactive one and passes size x count bytes on. Write and read then
 * feed their byte counts to a progress clock they share.
 */
#include "http/CCurlBase.h"

#include "http/CurlNotifications.h"
#include "platform/Tick.h"
#include "thread/CRefPtr.h"

namespace {

constexpr uint32_t kRecvProgressIntervalMs = 10;
constexpr uint32_t kSendProgressIntervalMs = 100;

}  // namespace

CCurlBase::CCurlBase(CCurlWorkshop* workshop, CurlListener* listener) : listener_(listener), workshop_(workshop) {}

CCurlBase::~CCurlBase()
{
    ReleaseEasyHandle();
}

void CCurlBase::SetEasyHandle(CURL* handle)
{
    // Handing over the handle it already owns keeps that handle instead of cleaning it up.
    if (easyHandle_ != nullptr && easyHandle_ != handle) {
        curl_easy_cleanup(easyHandle_);
    }
    easyHandle_ = handle;
}

void CCurlBase::ReleaseEasyHandle()
{
    if (easyHandle_ == nullptr) {
        return;
    }
    curl_easy_cleanup(easyHandle_);
    easyHandle_ = nullptr;
}

std::size_t CCurlBase::HeaderCallback(char* data, std::size_t size, std::size_t count, void* transfer)
{
    auto* self = static_cast<CCurlBase*>(transfer);
    if (self == nullptr || !self->IsActive()) {
        return 0;
    }
    return self->OnRecieveHeader(data, size * count);
}

std::size_t CCurlBase::WriteCallback(char* data, std::size_t size, std::size_t count, void* transfer)
{
    auto* self = static_cast<CCurlBase*>(transfer);
    if (self == nullptr || !self->IsActive()) {
        return 0;
    }
    // The reference keeps the transfer alive through the handler and the progress post, even if
    // every other holder drops it meanwhile.
    const CRefPtr<CCurlBase> hold(self);
    const std::size_t consumed = self->OnRecieveBody(data, size * count);
    self->ReportReceived(consumed);
    return consumed;
}

std::size_t CCurlBase::ReadCallback(char* buffer, std::size_t size, std::size_t count, void* transfer)
{
    auto* self = static_cast<CCurlBase*>(transfer);
    if (self == nullptr || !self->IsActive()) {
        return 0;
    }
    const CRefPtr<CCurlBase> hold(self);
    const std::size_t supplied = self->OnSendBody(buffer, size * count);
    self->ReportSent(supplied);
    return supplied;
}

void CCurlBase::ReportReceived(std::size_t bytes)
{
    // Bytes are counted even while progress is off, so the first report after enabling it includes
    // earlier bytes.
    pendingBytes_ += bytes;
    if (!progressEnabled_) {
        return;
    }
    const uint32_t now = platform::GetTickCount();
    // Unsigned subtraction survives the tick counter wrapping: with last 0xFFFFFFF0 and now 5 the
    // difference is 21, which is over 10, so it reports.
    if (now - lastProgressTick_ <= kRecvProgressIntervalMs) {
        return;
    }
    lastProgressTick_ = now;
    CurlNotifications::PostRecvProgress(CRefPtr<CCurlBase>(this), static_cast<uint32_t>(pendingBytes_));
    pendingBytes_ = 0;
}

void CCurlBase::ReportSent(std::size_t bytes)
{
    if (!progressEnabled_) {
        return;
    }
    const uint32_t now = platform::GetTickCount();
    if (now - lastProgressTick_ <= kSendProgressIntervalMs) {
        return;
    }
    // This tick is shared with ReportReceived, so a receive report also restarts the 100 ms send
    // interval.
    lastProgressTick_ = now;
    CurlNotifications::PostSendProgress(CRefPtr<CCurlBase>(this), static_cast<uint32_t>(bytes));
}
