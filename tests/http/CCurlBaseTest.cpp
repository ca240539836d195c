/*
 * Runs CCurlHttp transfers end to end through TransferFixture. A scripted server answers, the
 * workshop thread drives libcurl, and the test waits with RunUntilEvent, then inspects the events
 * posted to the listener. Cases cover how an HTTP error status refuses the body with a write error
 * and how range requests resume or restart the output. They also cover how header lines become a
 * map, how redirects and interim 100 responses are reported, uploads and optional progress events,
 * and the static callbacks doing nothing for an inactive or null target. FailingStream and the
 * log-counting helpers support these checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/IBufferStream.h"
#include "core/OBaseStream.h"
#include "http/TransferFixture.h"
#include "support/CapturedLog.h"
#include "support/ClosedPort.h"
#include "support/HttpReply.h"

namespace {

using Transfer = TransferFixture;

// An output stream that fails every Write after recording an error pair, so the transfer's body
// path fails on its first chunk.
class FailingStream : public OBaseStream {
public:
    int Write(const void*, std::size_t) override
    {
        // The pair is read back through ErrorType and ErrorCode after the transfer ends.
        SetError(2, 28);
        return -1;
    }
    void Close() override {}
    void Clear() override {}
};

size_t Occurrences(const std::wstring& text, const std::wstring& part)
{
    size_t count = 0;
    // Each new search starts after the previous match, so overlapping matches count once. part
    // must be non-empty, or the position never advances.
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Status codes of the Header events in arrival order, one entry for each reported header event.
std::vector<int64_t> HeaderStatuses(const std::vector<TransferEvent>& events)
{
    std::vector<int64_t> statuses;
    for (const TransferEvent& event : events) {
        if (event.kind == Kind::Header) {
            statuses.push_back(event.value);
        }
    }
    return statuses;
}

TEST_F(Transfer, ErrorStatusRefusesTheBodyAndPostsAnEmptyMapPerHeaderLine)
{
    CapturedLog log;
    server_.Script("/missing", HttpReply::Status(404, "no such page"));
    workshop_.StartThread();
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/missing");
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));

    const std::vector<TransferEvent> events = EventsOf(transfer);
    // An error reply posts one Header event per header line rather than one per response, hence at
    // least three. Each carries 404 and an empty map instead of parsed fields.
    ASSERT_GE(HeaderStatuses(events).size(), 3u);
    for (const TransferEvent& event : events) {
        if (event.kind == Kind::Header) {
            EXPECT_EQ(event.value, 404);
            EXPECT_EQ(event.headers.GetType(), ProtoValue::Type::Map);
            EXPECT_EQ(event.headers.Size(), 0u);
        }
    }
    EXPECT_EQ(events.back().kind, Kind::Done);
    // Done carries CURLE_WRITE_ERROR because the body is refused on an error status, and nothing
    // reaches the output.
    EXPECT_EQ(events.back().value, CURLE_WRITE_ERROR);
    EXPECT_EQ(Body(transfer), "");
    const std::wstring text = log.Text();
    // Across all those header lines, each error message must be logged exactly once.
    EXPECT_EQ(Occurrences(text, L"CCurlHttp::OnRecieveHeader HTTP error code:0 httpcode:404 "), 1u);
    EXPECT_EQ(Occurrences(text, L"CCurlHttp::OnRecieveBody HTTP error  httpcode:404 no such page"), 1u);
}

TEST_F(Transfer, UnreachableServerEndsWithTheConnectError)
{
    workshop_.StartThread();
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    // FindClosedPort gives a port with nothing listening. Replacing the URL after MakeTransfer
    // makes the connect fail, so only Started and Done are posted.
    const std::string url = "http://127.0.0.1:" + std::to_string(FindClosedPort()) + "/a";
    curl_easy_setopt(transfer->EasyHandle(), CURLOPT_URL, url.c_str());
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));

    EXPECT_EQ(KindsOf(transfer), (std::vector<Kind>{Kind::Started, Kind::Done}));
    EXPECT_EQ(EventsOf(transfer).back().value, CURLE_COULDNT_CONNECT);
}

TEST_F(Transfer, RangeRequestKeepsWhatWasWrittenUnlessTheServerSendsEverything)
{
    struct Case {
        const char* name;
        bool serverHonoursRange;
        int status;
        std::string body;
        size_t clearLines;
    };
    // Both rows start with "old" in the output and ask for bytes from offset 2. A 206 appends
    // "cdef" after it; a 200 sends the whole body, so the stream is cleared first and that is
    // logged once.
    const std::vector<Case> cases = {
        {"honoured", true, 206, "oldcdef", 0},
        {"ignored", false, 200, "abcdef", 1},
    };
    workshop_.StartThread();
    // Kept alive to the end, so that no later transfer reuses an address.
    std::vector<CRefPtr<CCurlHttp>> transfers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        HttpReply reply = HttpReply::Ok("abcdef");
        reply.honourRange = c.serverHonoursRange;
        server_.Script("/file", reply);
        const CRefPtr<CCurlHttp> transfer = MakeTransfer("/file");
        transfers.push_back(transfer);
        // libcurl sends this range as a "bytes=2-" header, which is checked below against what the
        // server received.
        curl_easy_setopt(transfer->EasyHandle(), CURLOPT_RANGE, "2-");
        // Resuming mode and the prewritten bytes are set before AddCurl, so they are in place when
        // the body arrives.
        transfer->SetResuming(true);
        ASSERT_EQ(transfer->OutStream()->Write("old", 3), 3);
        ASSERT_TRUE(workshop_.AddCurl(transfer));
        ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));

        EXPECT_EQ(EventsOf(transfer).back().value, 0);
        EXPECT_EQ(HeaderStatuses(EventsOf(transfer)), (std::vector<int64_t>{c.status}));
        EXPECT_EQ(Body(transfer), c.body);
        EXPECT_EQ(server_.Requests().back().range, "bytes=2-");
        EXPECT_EQ(Occurrences(log.Text(), L"httpcode==200 不支持断点续传，清空文件"), c.clearLines);
    }
}

TEST_F(Transfer, HeaderFieldsAreTrimmedAndTheLastOfANameWins)
{
    HttpReply reply = HttpReply::Ok("x");
    // Two fields share one name, one value is padded with spaces and a tab, and one field has an
    // empty name.
    reply.headers = {{"X-Twice", "first"}, {"X-Twice", "second"}, {"X-Spaced", "   padded value \t"},
                     {"", "no name"}};
    server_.Script("/h", reply);
    workshop_.StartThread();
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/h");
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));

    const std::vector<TransferEvent> events = EventsOf(transfer);
    // A successful reply posts a single Header event holding all fields, unlike the per-line
    // events of the error case.
    ASSERT_EQ(KindsOf(transfer), (std::vector<Kind>{Kind::Started, Kind::Header, Kind::Done}));
    const ProtoValue& headers = events[1].headers;
    EXPECT_EQ(headers.Get(L"X-Twice").string(), L"second");
    // Leading spaces and the trailing space and tab are trimmed.
    EXPECT_EQ(headers.Get(L"X-Spaced").string(), L"padded value");
    EXPECT_EQ(headers.Get(L"Content-Length").string(), L"1");
    // No stored name is empty or starts with HTTP/, so both the nameless field and the status line
    // are skipped.
    for (const auto& [name, value] : headers.Entries()) {
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name.rfind(L"HTTP/", 0), 0u) << "status line stored";
    }
}

TEST_F(Transfer, RedirectReportsEachResponseAndKeepsTheRedirectFields)
{
    server_.Script("/old", HttpReply::Redirect(302, "/new"));
    server_.Script("/new", HttpReply::Ok("moved here"));
    workshop_.StartThread();
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/old");
    // With redirects followed, libcurl runs two responses on one easy handle, and each gets its
    // own Header event.
    curl_easy_setopt(transfer->EasyHandle(), CURLOPT_FOLLOWLOCATION, 1L);
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));

    const std::vector<TransferEvent> events = EventsOf(transfer);
    EXPECT_EQ(HeaderStatuses(events), (std::vector<int64_t>{302, 200}));
    EXPECT_EQ(events.back().value, 0);
    EXPECT_EQ(Body(transfer), "moved here");
    // StatusCode gives the final 200, yet the stored headers still hold the redirect's Location,
    // so fields from earlier responses are kept.
    EXPECT_EQ(transfer->StatusCode(), 200);
    EXPECT_EQ(transfer->Headers().Get(L"Location").string(), L"/new");
}

// The interim "100 Continue" must not stand in for the final status.
TEST_F(Transfer, FinalStatusAfterAnInterimResponseDecidesAboutTheBody)
{
    server_.Script("/post", HttpReply::Status(500, "server trouble"));
    workshop_.StartThread();
    const std::string payload = "form data";
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/post");
    // The explicit Expect header makes the exchange start with a 100 before the final 500. The
    // list has to outlive the transfer, so it is freed only after StopThread.
    curl_slist* expect = curl_slist_append(nullptr, "Expect: 100-continue");
    CURL* easy = transfer->EasyHandle();
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, expect);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    // The payload is supplied through an input stream whose size is given to SetUploadTotal.
    transfer->SetInStream(std::make_unique<IBufferStream>(payload.data(), payload.size(), true));
    transfer->SetUploadTotal(payload.size());
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));
    workshop_.StopThread(CSimpleThread::kInfinite);
    curl_slist_free_all(expect);

    const std::vector<int64_t> statuses = HeaderStatuses(EventsOf(transfer));
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.front(), 100);
    EXPECT_EQ(statuses.back(), 500);
    // The 100 alone would have let the body through. The final 500 refuses it, yet the server
    // still received the whole payload.
    EXPECT_EQ(EventsOf(transfer).back().value, CURLE_WRITE_ERROR);
    EXPECT_EQ(Body(transfer), "");
    EXPECT_EQ(server_.Requests().back().body, payload);
}

TEST_F(Transfer, SendsTheUploadBodyAndReportsProgressOnlyWhenEnabled)
{
    const std::string payload(900, 'p');
    const std::string download(100000, 'd');
    // Paced, so that the body arrives in slices well apart in time.
    HttpReply reply = HttpReply::Ok(download);
    // At this rate the 100000-byte body takes about 0.1 s to arrive.
    reply.bytesPerSecond = 1000000;
    server_.Script("/up", reply);
    workshop_.StartThread();
    std::vector<CRefPtr<CCurlHttp>> transfers;
    // The same request runs with progress reporting on and then off. Progress events in both
    // directions must appear only when it is on.
    for (const bool progress : {true, false}) {
        SCOPED_TRACE(progress);
        const CRefPtr<CCurlHttp> transfer = MakeTransfer("/up");
        transfers.push_back(transfer);
        CURL* easy = transfer->EasyHandle();
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
        transfer->SetInStream(std::make_unique<IBufferStream>(payload.data(), payload.size(), true));
        transfer->SetUploadTotal(payload.size());
        transfer->SetProgressEnabled(progress);
        ASSERT_TRUE(workshop_.AddCurl(transfer));
        ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));

        EXPECT_EQ(EventsOf(transfer).back().value, 0);
        EXPECT_EQ(server_.Requests().back().body, payload);
        EXPECT_EQ(Body(transfer), download);
        uint64_t received = 0;
        for (const TransferEvent& event : EventsOf(transfer)) {
            // The sum of the RecvProgress values has to stay within the body size, which a running
            // total reported more than once would exceed.
            received += event.kind == Kind::RecvProgress ? static_cast<uint64_t>(event.value) : 0;
        }
        EXPECT_LE(received, download.size());
        EXPECT_EQ(Count(transfer, Kind::RecvProgress) > 0, progress);
        EXPECT_EQ(Count(transfer, Kind::SendProgress) > 0, progress);
    }
}

TEST_F(Transfer, FailingOutputStreamEndsWithTheWriteErrorAndKeepsItsErrorPair)
{
    CapturedLog log;
    server_.Script("/a", HttpReply::Ok("hello"));
    workshop_.StartThread();
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    // Swapping the output stream before AddCurl routes the body into FailingStream.
    transfer->SetOutStream(std::make_unique<FailingStream>());
    ASSERT_TRUE(workshop_.AddCurl(transfer));
    ASSERT_TRUE(RunUntilEvent(transfer, Kind::Done));

    EXPECT_EQ(EventsOf(transfer).back().value, CURLE_WRITE_ERROR);
    // The stream's own error pair survives the transfer, and the write failure is logged once with
    // its code.
    EXPECT_EQ(transfer->OutStream()->ErrorType(), 2);
    EXPECT_EQ(transfer->OutStream()->ErrorCode(), 28);
    EXPECT_EQ(Occurrences(log.Text(), L"CCurlHttp::OnRecieveBody  Write file error 28"), 1u);
}

TEST_F(Transfer, CallbacksOfAnInactiveOrMissingTransferDeliverNothing)
{
    const std::string payload = "upload";
    // This transfer is never added to a workshop. The callbacks are called directly, with it as
    // their user data.
    const CRefPtr<CCurlHttp> transfer = MakeTransfer("/a");
    transfer->SetInStream(std::make_unique<IBufferStream>(payload.data(), payload.size(), true));
    transfer->SetUploadTotal(payload.size());
    // Deactivated first, so each callback sees an inactive target.
    transfer->Deactivate();
    char data[] = "Content-Length: 5\r\n";
    char buffer[16] = {};
    // Each callback runs once with the inactive transfer and once with null, and must return 0.
    // libcurl treats that as a failure for header and write callbacks, and as end of data for the
    // read callback.
    for (CCurlBase* target : {static_cast<CCurlBase*>(transfer.Get()), static_cast<CCurlBase*>(nullptr)}) {
        SCOPED_TRACE(target == nullptr ? "null" : "inactive");
        EXPECT_EQ(CCurlBase::HeaderCallback(data, 1, sizeof data - 1, target), 0u);
        EXPECT_EQ(CCurlBase::WriteCallback(data, 1, sizeof data - 1, target), 0u);
        EXPECT_EQ(CCurlBase::ReadCallback(buffer, 1, sizeof buffer, target), 0u);
    }
    // Nothing was read from the input stream, written to the body, or parsed into headers.
    EXPECT_EQ(transfer->UploadSent(), 0u);
    EXPECT_EQ(Body(transfer), "");
    EXPECT_EQ(transfer->Headers().Size(), 0u);
}

}  // namespace
