/*
 * Runs CCurlWorkshop transfers against a TestHttpServer on loopback, with the main-thread
 * dispatcher and the message loop driven from the test thread. MakeTransfer builds a CCurlHttp GET
 * whose libcurl callbacks call the CCurlBase static callbacks with the transfer as user data, and
 * writes the body into an OBufferStream. Every listener callback is appended to one vector
 * together with the calling thread's id. Tests can then check both the order of notifications and
 * that they arrived on mainThread_. The dispatcher must be initialised before the workshop and
 * torn down after it, as the constructor and destructor do.
 */
#pragma once
// TransferFixture: a workshop running against the test HTTP server, with
// the main-thread dispatcher on the test thread and a listener that
// records every notification in the order the main thread receives it.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/OBufferStream.h"
#include "core/ProtoValue.h"
#include "http/CCurlHttp.h"
#include "http/CCurlWorkshop.h"
#include "http/CurlListener.h"
#include "platform/MessageLoop.h"
#include "platform/ThreadIds.h"
#include "support/TestHttpServer.h"
#include "thread/MainThreadDispatcher.h"

// Notification types in listener order; KindsOf drops the two progress kinds so that sequences
// stay deterministic.
enum class Kind { Started, Header, RecvProgress, SendProgress, Done, Removed };

// transfer is kept only for identity comparison and is never dereferenced. value holds the result
// code, the status or the byte count, depending on kind.
struct TransferEvent {
    Kind kind;
    const CCurlBase* transfer;
    int64_t value;
    ProtoValue headers;
    uint32_t thread;
};

class RecordingListener : public CurlListener {
public:
    void OnTransferDone(const CRefPtr<CCurlBase>& transfer, int code) override { Add(Kind::Done, transfer, code); }
    void OnRecvProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes) override
    {
        Add(Kind::RecvProgress, transfer, bytes);
    }
    void OnSendProgress(const CRefPtr<CCurlBase>& transfer, uint32_t bytes) override
    {
        Add(Kind::SendProgress, transfer, bytes);
    }
    void OnResponseHeader(const CRefPtr<CCurlBase>& transfer, int status, const ProtoValue& headers) override
    {
        Add(Kind::Header, transfer, status, headers);
    }
    void OnTransferRemoved(const CRefPtr<CCurlBase>& transfer, int code) override
    {
        Add(Kind::Removed, transfer, code);
    }
    void OnTransferStarted(const CRefPtr<CCurlBase>& transfer, int code) override
    {
        Add(Kind::Started, transfer, code);
    }

    std::vector<TransferEvent> events;

private:
    // Records the thread id at call time, so a test can assert that each notification arrived on
    // the thread that built the fixture.
    void Add(Kind kind, const CRefPtr<CCurlBase>& transfer, int64_t value, const ProtoValue& headers = {})
    {
        events.push_back({kind, transfer.Get(), value, headers, platform::CurrentThreadId()});
    }
};

class TransferFixture : public ::testing::Test {
protected:
    // Upper bound for each RunUntil wait. A hung transfer ends the wait instead of blocking the
    // test run.
    static constexpr std::chrono::seconds kLimit{20};

    TransferFixture()
    {
        // The dispatcher is set up before the workshop starts.
        MainThreadDispatcher::Init();
        workshop_.Init();
    }

    ~TransferFixture() override
    {
        // Waits without limit for the workshop thread to stop before UnInit, and shuts the
        // dispatcher down last, reversing the constructor's order.
        workshop_.StopThread(CSimpleThread::kInfinite);
        workshop_.UnInit();
        MainThreadDispatcher::UnInit();
    }

    // A GET of `path` on the server into a memory buffer, callbacks set as
    // the request layer sets them.
    CRefPtr<CCurlHttp> MakeTransfer(const std::string& path)
    {
        CRefPtr<CCurlHttp> transfer(new CCurlHttp(&workshop_, &listener_));
        CURL* easy = curl_easy_init();
        const std::string url = server_.Url(path);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CCurlBase::HeaderCallback);
        // The callbacks receive a void* and treat it as a CCurlBase, so the base-class pointer is
        // passed explicitly rather than the derived CCurlHttp pointer.
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<CCurlBase*>(transfer.Get()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CCurlBase::WriteCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<CCurlBase*>(transfer.Get()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CCurlBase::ReadCallback);
        curl_easy_setopt(easy, CURLOPT_READDATA, static_cast<CCurlBase*>(transfer.Get()));
        transfer->SetEasyHandle(easy);
        transfer->SetOutStream(std::make_unique<OBufferStream>());
        return transfer;
    }

    bool RunUntil(const std::function<bool()>& condition) { return platform::RunLoopUntil(condition, kLimit); }

    bool RunUntilEvent(const CRefPtr<CCurlHttp>& transfer, Kind kind)
    {
        // The condition reads listener_.events, which only grows while RunUntil pumps the loop on
        // this thread.
        return RunUntil([&] { return Count(transfer, kind) > 0; });
    }

    // Runs the loop briefly so that anything already posted is delivered.
    static void DrainPosted() { platform::RunLoopUntil([] { return false; }, std::chrono::milliseconds(50)); }

    size_t Count(const CRefPtr<CCurlHttp>& transfer, Kind kind) const
    {
        size_t count = 0;
        for (const TransferEvent& event : listener_.events) {
            count += event.transfer == transfer.Get() && event.kind == kind ? 1 : 0;
        }
        return count;
    }

    std::vector<TransferEvent> EventsOf(const CRefPtr<CCurlHttp>& transfer) const
    {
        std::vector<TransferEvent> found;
        for (const TransferEvent& event : listener_.events) {
            if (event.transfer == transfer.Get()) {
                found.push_back(event);
            }
        }
        return found;
    }

    // Kinds of the transfer's events, progress left out.
    std::vector<Kind> KindsOf(const CRefPtr<CCurlHttp>& transfer) const
    {
        std::vector<Kind> kinds;
        for (const TransferEvent& event : EventsOf(transfer)) {
            if (event.kind != Kind::RecvProgress && event.kind != Kind::SendProgress) {
                kinds.push_back(event.kind);
            }
        }
        return kinds;
    }

    static std::string Body(const CRefPtr<CCurlHttp>& transfer)
    {
        const auto* stream = static_cast<const OBufferStream*>(transfer->OutStream());
        // The static_cast relies on MakeTransfer having installed an OBufferStream. A stream that
        // received no bytes has null Data and gives an empty string.
        return stream->Data() == nullptr ? std::string() : std::string(stream->Data(), stream->Length());
    }

    // server_ is declared first, so it is destroyed last and outlives the workshop and its
    // transfers.
    TestHttpServer server_;
    RecordingListener listener_;
    CCurlWorkshop workshop_;
    // Set while the fixture is constructed on the test thread; tests compare TransferEvent::thread
    // against it.
    const uint32_t mainThread_ = platform::CurrentThreadId();
};
