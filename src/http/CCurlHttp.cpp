/*
 * Implements the HTTP side of a transfer. Header lines keep a status that is re-read from the easy
 * handle until it is final, and collect fields into a map that is posted when each header block
 * ends. Body bytes go to the output stream only under an accepted status, and upload bytes come
 * from the input stream up to a set total. Returning 0 from the body or upload handler is how it
 * makes libcurl end the transfer.
 */
#include "http/CCurlHttp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "http/CurlNotifications.h"
#include "logger/Log.h"
#include "thread/CRefPtr.h"
#include "util/StringUtils.h"

namespace {

constexpr std::size_t kLoggedBodyBytes = 1000;

bool IsAcceptedStatus(int status)
{
    // 700, the status before any is known, lies outside this range, so body data that arrives
    // before a status is read is refused.
    return status >= 100 && status <= 399;
}

// A status after which another response follows: interim (1xx) or a
// redirect (3xx).
bool IsProvisionalStatus(int status)
{
    return (status >= 100 && status <= 199) || (status >= 300 && status <= 399);
}

bool IsBlockEnd(const char* data, std::size_t length)
{
    const std::string_view line(data, length);
    return line == "\r\n" || line == "\n";
}

std::wstring TrimmedWide(const char* data, std::size_t length)
{
    std::wstring text = StringUtils::AnsiToWide(std::string(data, length));
    StringUtils::Trim(text);
    return text;
}

}  // namespace

CCurlHttp::CCurlHttp(CCurlWorkshop* workshop, CurlListener* listener) : CCurlBase(workshop, listener) {}

CCurlHttp::~CCurlHttp()
{
    if (outStream_) {
        outStream_->Close();
        outStream_.reset();
    }
    if (inStream_) {
        inStream_->Close();
        inStream_.reset();
    }
    // The easy handle may still point at the list and the form.
    ReleaseEasyHandle();
    curl_slist_free_all(connectToList_);
    curl_mime_free(form_);
}

void CCurlHttp::CloseStreams()
{
    if (outStream_) {
        outStream_->Close();
    }
    if (inStream_) {
        inStream_->Close();
    }
}

void CCurlHttp::ResetResponse()
{
    statusCode_ = kNoStatus;
    headers_.Clear();
    uploadSent_ = 0;
}

void CCurlHttp::SetConnectToList(curl_slist* list)
{
    // Setting the list it already owns again keeps it instead of freeing a list still in use.
    if (connectToList_ != list) {
        curl_slist_free_all(connectToList_);
    }
    connectToList_ = list;
}

void CCurlHttp::SetForm(curl_mime* form)
{
    if (form_ != form) {
        curl_mime_free(form_);
    }
    form_ = form;
}

std::size_t CCurlHttp::OnRecieveHeader(const char* data, std::size_t length)
{
    // Example, 100 Continue then 200: the first line reads 100 and the end of that block posts
    // 100. The next status line, still under the provisional 100, reads 200. After that the status
    // is not re-read.
    if (statusCode_ == kNoStatus || IsProvisionalStatus(statusCode_)) {
        RefreshStatus();
    }
    const CRefPtr<CCurlBase> self(this);
    if (!IsAcceptedStatus(statusCode_)) {
        CurlNotifications::PostResponseHeader(self, statusCode_, ProtoValue(ProtoValue::Type::Map));
        // Header lines always return their full length, so libcurl goes on; the body callback is
        // what ends a refused response.
        return length;
    }
    if (IsBlockEnd(data, length)) {
        CurlNotifications::PostResponseHeader(self, statusCode_, headers_);
        return length;
    }
    StoreHeaderField(data, length);
    return length;
}

void CCurlHttp::RefreshStatus()
{
    long code = 0;
    const CURLcode result = curl_easy_getinfo(EasyHandle(), CURLINFO_RESPONSE_CODE, &code);
    if (result == CURLE_OK) {
        statusCode_ = static_cast<int>(code);
    }
    char* ip = nullptr;
    if (curl_easy_getinfo(EasyHandle(), CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr) {
        primaryIp_ = ip;
    }
    if (result != CURLE_OK || !IsAcceptedStatus(statusCode_)) {
        LOG_ERROR(L"CCurlHttp::OnRecieveHeader HTTP error code:%d httpcode:%d ", static_cast<int>(result), statusCode_);
    }
    // A 200 to a range request carries the whole resource, so data already in the output stream is
    // dropped before the full body is written.
    if (statusCode_ == 200 && resuming_) {
        LOG_INFO(L"httpcode==200 不支持断点续传，清空文件");
        if (outStream_) {
            outStream_->Clear();
        }
    }
}

void CCurlHttp::StoreHeaderField(const char* data, std::size_t length)
{
    // Splits at the first colon, so later colons stay in the value. In "Content-Length: 42" the
    // colon is at 14, so the name is bytes 0..13 and the value starts at byte 15. Status lines
    // have no colon and are skipped.
    const void* colon = std::memchr(data, ':', length);
    if (colon == nullptr) {
        return;
    }
    const auto position = static_cast<std::size_t>(static_cast<const char*>(colon) - data);
    if (position == 0) {
        return;
    }
    headers_[TrimmedWide(data, position)] = TrimmedWide(data + position + 1, length - position - 1);
}

std::size_t CCurlHttp::OnRecieveBody(const char* data, std::size_t length)
{
    if (!IsAcceptedStatus(statusCode_)) {
        // At most 1000 bytes of the refused body are logged. Returning 0 makes libcurl abort with
        // its write error.
        const std::string shown(data, std::min(length, kLoggedBodyBytes));
        LOG_ERROR(L"CCurlHttp::OnRecieveBody HTTP error  httpcode:%d %s", statusCode_, StringUtils::AnsiToWide(shown));
        return 0;
    }
    if (!outStream_) {
        return 0;
    }
    const int written = outStream_->Write(data, length);
    if (written >= 0) {
        return static_cast<std::size_t>(written);
    }
    LOG_ERROR(L"CCurlHttp::OnRecieveBody  Write file error %d", outStream_->ErrorCode());
    return 0;
}

std::size_t CCurlHttp::OnSendBody(char* buffer, std::size_t length)
{
    if (!inStream_ || uploadTotal_ == 0 || uploadSent_ >= uploadTotal_) {
        return 0;
    }
    const uint64_t remaining = uploadTotal_ - uploadSent_;
    // Example: with a total of 1000, 900 sent and a 16384-byte buffer, it asks for 100, so the
    // upload never exceeds its total.
    const auto wanted = static_cast<std::size_t>(std::min<uint64_t>(length, remaining));
    const int read = inStream_->Read(buffer, wanted);
    if (read >= 0) {
        uploadSent_ += static_cast<uint64_t>(read);
        return static_cast<std::size_t>(read);
    }
    LOG_ERROR(L"CCurlHttp::OnSendBody  Read file error %d", errno);
    return 0;
}
