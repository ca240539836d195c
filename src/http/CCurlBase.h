#pragma once
// CCurlBase: one HTTP transfer, a libcurl easy handle with what libcurl's
// callbacks need while the handle runs inside a workshop (CCurlWorkshop).
// An abstract class; CCurlHttp is the concrete kind.
//
// Contract
// - Reference counted: always held through CRefPtr<CCurlBase>; the last
//   reference deletes it, on whichever thread drops it. The destructor
//   releases the easy handle if there still is one.
// - Ownership: the transfer owns its easy handle (SetEasyHandle hands it
//   over). It does not own its listener or its workshop.
// - Threads: the creator (main thread) configures the transfer and its easy
//   handle before CCurlWorkshop::AddCurl; from then on the easy handle and
//   the callback state belong to the workshop thread, which also releases
//   the handle (ReleaseEasyHandle). The main thread may call Deactivate() at
//   any time and reads Listener() in the tasks that report on the transfer;
//   SetListener runs on the main thread.
// - HeaderCallback, WriteCallback and ReadCallback are the functions to
//   register with CURLOPT_HEADERFUNCTION, CURLOPT_WRITEFUNCTION and
//   CURLOPT_READFUNCTION, with the transfer pointer (CCurlBase*) as
//   CURLOPT_HEADERDATA, CURLOPT_WRITEDATA and CURLOPT_READDATA. They run on
//   the workshop thread. For a null or inactive transfer they return 0:
//   libcurl then aborts the download (header, write) or ends the upload
//   (read). The write and read callbacks hold a reference to the transfer
//   while they run.
// - Progress (only while progress is enabled): the write callback adds the
//   bytes it accepted to a pending count and reports it with OnRecvProgress
//   when more than 10 ms of tick count passed since the last report, then
//   starts the count again; the read callback reports the bytes of its call
//   with OnSendProgress when more than 100 ms passed. Both share the time of
//   the last report (0 at construction).

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "thread/CRefThreadSafeBase.h"

class CCurlWorkshop;
class CurlListener;

class CCurlBase : public CRefThreadSafeBase<CCurlBase> {
public:
    CCurlBase(const CCurlBase&) = delete;
    CCurlBase& operator=(const CCurlBase&) = delete;

    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t ReadCallback(char* buffer, std::size_t size, std::size_t count, void* transfer);

    // The easy handle, null when there is none.
    CURL* EasyHandle() const { return easyHandle_; }
    // Takes ownership of `handle`, releasing an earlier different one.
    void SetEasyHandle(CURL* handle);
    // curl_easy_cleanup on the easy handle, if any; afterwards there is none.
    void ReleaseEasyHandle();

    CurlListener* Listener() const { return listener_; }
    void SetListener(CurlListener* listener) { listener_ = listener; }
    CCurlWorkshop* Workshop() const { return workshop_; }

    // True from construction until Deactivate(); an inactive transfer's
    // callbacks deliver nothing and the workshop takes it out at its next
    // pass.
    bool IsActive() const { return active_.load(); }
    void Deactivate() { active_.store(false); }

    bool ProgressEnabled() const { return progressEnabled_; }
    void SetProgressEnabled(bool enabled) { progressEnabled_ = enabled; }

    // Closes the output and the input stream of the transfer.
    virtual void CloseStreams() = 0;

protected:
    CCurlBase(CCurlWorkshop* workshop, CurlListener* listener);
    virtual ~CCurlBase();

    // One header line (status line and the empty line that ends a block
    // included); the bytes consumed, which libcurl requires to be `length`.
    virtual std::size_t OnRecieveHeader(const char* data, std::size_t length) = 0;
    // A piece of the body; the bytes consumed (fewer aborts the transfer).
    virtual std::size_t OnRecieveBody(const char* data, std::size_t length) = 0;
    // Fills `buffer` with up to `length` upload bytes; 0 ends the upload.
    virtual std::size_t OnSendBody(char* buffer, std::size_t length) = 0;

private:
    friend class CRefThreadSafeBase<CCurlBase>;

    void ReportReceived(std::size_t bytes);
    void ReportSent(std::size_t bytes);

    CURL* easyHandle_ = nullptr;
    CurlListener* listener_ = nullptr;
    std::atomic<bool> active_{true};
    CCurlWorkshop* workshop_ = nullptr;
    bool progressEnabled_ = false;
    uint64_t pendingBytes_ = 0;
    uint32_t lastProgressTick_ = 0;
};
