#pragma once
// CCurlHttp: the HTTP transfer. Collects the response headers and status,
// writes the body of a successful response into its output stream, and
// takes an upload body from its input stream.
//
// Contract
// - Created on the main thread with `new` and held at once by a
//   CRefPtr<CCurlBase> (see CCurlBase for threads and callbacks). The
//   creator sets the streams, the progress switch and `resuming`, the
//   request configures the easy handle, the connect-to list, the form and
//   the upload size, all before the transfer is handed to the workshop.
// - Owns its output and input streams, its connect-to list and its form;
//   the destructor closes and deletes the streams and frees the list and
//   the form, then releases the easy handle.
// - Status: 700 until a response status is known. On a header line, while
//   the status is 700, interim (100..199) or a redirect (300..399), it is
//   read again from the easy handle together with the address reached, so
//   the final response's status replaces a "100 Continue". A 200 to a range
//   request (`resuming`) clears the output stream before the body comes.
// - Headers: each "name: value" line (the name at least one byte long)
//   stores the trimmed value under the trimmed name, replacing an earlier
//   field of that name; other lines change nothing. The map keeps the
//   fields of every response of the transfer (after a redirect it also
//   holds the redirect's fields). The empty line that ends a header block
//   posts OnResponseHeader with the status and a copy of the map.
// - A status outside 100..399: every header line posts OnResponseHeader
//   with the status and an empty map, and the body is refused (logged
//   once, libcurl ends the transfer with its write error, 23).
// - A failing output stream: the body is refused (write error) and the
//   stream keeps its error pair. The upload supplies at most UploadTotal
//   bytes; a failing input stream ends it early.
// - StatusCode, Headers and PrimaryIp are written on the workshop thread;
//   read them on the main thread only once OnTransferDone was delivered
//   (or inside OnResponseHeader for what that call carries).

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/IBaseStream.h"
#include "core/OBaseStream.h"
#include "core/ProtoValue.h"
#include "http/CCurlBase.h"

class CCurlHttp : public CCurlBase {
public:
    static constexpr int kNoStatus = 700;

    CCurlHttp(CCurlWorkshop* workshop, CurlListener* listener);

    void CloseStreams() override;

    // Before a new attempt: status 700, no headers, nothing uploaded.
    void ResetResponse();

    int StatusCode() const { return statusCode_; }
    const ProtoValue& Headers() const { return headers_; }
    const std::string& PrimaryIp() const { return primaryIp_; }

    uint64_t UploadTotal() const { return uploadTotal_; }
    void SetUploadTotal(uint64_t total) { uploadTotal_ = total; }
    uint64_t UploadSent() const { return uploadSent_; }

    bool Resuming() const { return resuming_; }
    void SetResuming(bool resuming) { resuming_ = resuming; }

    OBaseStream* OutStream() const { return outStream_.get(); }
    void SetOutStream(std::unique_ptr<OBaseStream> stream) { outStream_ = std::move(stream); }
    IBaseStream* InStream() const { return inStream_.get(); }
    void SetInStream(std::unique_ptr<IBaseStream> stream) { inStream_ = std::move(stream); }

    // Takes ownership of the list (freeing an earlier one).
    void SetConnectToList(curl_slist* list);
    curl_slist* ConnectToList() const { return connectToList_; }
    // Takes ownership of the multipart form (freeing an earlier one).
    void SetForm(curl_mime* form);
    curl_mime* Form() const { return form_; }

protected:
    ~CCurlHttp() override;

    std::size_t OnRecieveHeader(const char* data, std::size_t length) override;
    std::size_t OnRecieveBody(const char* data, std::size_t length) override;
    std::size_t OnSendBody(char* buffer, std::size_t length) override;

private:
    void RefreshStatus();
    void StoreHeaderField(const char* data, std::size_t length);

    ProtoValue headers_;
    int statusCode_ = kNoStatus;
    uint64_t uploadTotal_ = 0;
    uint64_t uploadSent_ = 0;
    bool resuming_ = false;
    std::string primaryIp_;
    std::unique_ptr<OBaseStream> outStream_;
    std::unique_ptr<IBaseStream> inStream_;
    curl_slist* connectToList_ = nullptr;
    curl_mime* form_ = nullptr;
};
