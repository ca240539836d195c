// The test HTTP servers, proved with real libcurl transfers on loopback.

#include "support/ClosedPort.h"
#include "support/HttpRequestParser.h"
#include "support/TestCertificate.h"
#include "support/TestHttpServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sent as the User-Agent of every transfer made through NewEasy;
// PinnedRequestReachesTheChosenServer checks that the server recorded exactly this text.
constexpr const char* kUserAgent = "QUVO-BBUW-3.2";

// Builds a body whose bytes show their own offset: inside each run of 26 positions the step of 7
// (coprime with 26) gives every letter once, and the i / 26 term shifts the next run. For example
// i=0 gives 'a', i=1 gives 'h', and i=26 gives (182 + 1) % 26 = 1, so 'b'. A range served from the
// wrong offset therefore fails the substring comparisons.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    }
    return bytes;
}

// Result of one transfer. status stays 0 when no response line arrived, and headers gathers the
// header lines of every response received, redirects included.
struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string headers;
    long redirects = 0;
};

// libcurl write and header callback. Returning the full size * count tells libcurl that every byte
// was taken; a smaller value would make it abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Deleters that let unique_ptr release easy handles and header lists, so an early test failure
// leaks nothing.
struct EasyFree { void operator()(CURL* easy) const { curl_easy_cleanup(easy); } };
struct ListFree { void operator()(curl_slist* list) const { curl_slist_free_all(list); } };
using Easy = std::unique_ptr<CURL, EasyFree>;
using List = std::unique_ptr<curl_slist, ListFree>;

// NOSIGNAL keeps libcurl timeouts from using signals, which matters when a transfer runs on a
// second thread. NOPROXY "*" stops proxy environment variables from sending loopback traffic
// elsewhere.
Easy NewEasy(const std::string& url)
{
    Easy easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "*");
    return easy;
}

// The write and header targets are set again on every call. A handle reused for a second Perform
// would otherwise still point at the strings of the previous, already returned Fetched. Both
// getinfo values are read even after a failed transfer, so a timeout still reports any status that
// was received.
Fetched Perform(CURL* easy)
{
    Fetched fetched;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fetched.body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &fetched.headers);
    fetched.code = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &fetched.redirects);
    return fetched;
}

// One transfer of `url`; `configure` sets any further options.
Fetched Fetch(const std::string& url, const std::function<void(CURL*)>& configure = {})
{
    // configure may be an empty std::function, so it is called only when set.
    Easy easy = NewEasy(url);
    if (configure) {
        configure(easy.get());
    }
    return Perform(easy.get());
}

// Captures the pointer only, so the range text must live until the transfer ends; every caller
// passes a string literal.
std::function<void(CURL*)> WithRange(const char* range)
{
    return [range](CURL* easy) { curl_easy_setopt(easy, CURLOPT_RANGE, range); };
}

// Request paths in the order the server received them. The query string is left out, which is why
// RedirectChainAndLoop checks the target separately.
std::vector<std::string> Paths(const TestHttpServer& server)
{
    std::vector<std::string> paths;
    for (const RecordedRequest& request : server.Requests()) {
        paths.push_back(request.path);
    }
    return paths;
}

TEST(TestHttpServer, RangesAreServedFromTheBody)
{
    const std::string body = Pattern(1000);
    TestHttpServer server;
    server.Script("/file", HttpReply::Ok(body));
    struct Case {
        const char* range;
        long status;
        std::string bytes;
        const char* contentRange;
    };
    const Case cases[] = {
        {"100-199", 206, body.substr(100, 100), "Content-Range: bytes 100-199/1000"},
        {"900-", 206, body.substr(900), "Content-Range: bytes 900-999/1000"},
        {"990-1200", 206, body.substr(990), "Content-Range: bytes 990-999/1000"},
        {"-10", 206, body.substr(990), "Content-Range: bytes 990-999/1000"},
        {"1000-", 416, "", "Content-Range: bytes */1000"},
        {"0-1,5-6", 200, body, nullptr},
        {nullptr, 200, body, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range ? c.range : "no range");
        const Fetched fetched =
            Fetch(server.Url("/file"), c.range ? WithRange(c.range) : std::function<void(CURL*)>{});
        EXPECT_EQ(fetched.code, CURLE_OK);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.body, c.bytes);
        // Content-Range must be present exactly for the cases that expect one, so a stray header
        // on a 200 reply also fails.
        EXPECT_EQ(fetched.headers.find("Content-Range") != std::string::npos,
                  c.contentRange != nullptr);
        if (c.contentRange) {
            EXPECT_NE(fetched.headers.find(c.contentRange), std::string::npos) << fetched.headers;
        }
        // libcurl adds the "bytes=" prefix to CURLOPT_RANGE, and the server stores the header
        // value as received; with no Range header the recorded value is empty.
        EXPECT_EQ(server.Requests().back().range, c.range ? "bytes=" + std::string(c.range) : "");
    }
}

TEST(TestHttpServer, ScriptedRangeFaults)
{
    const std::string body = Pattern(1000);
    TestHttpServer server;
    HttpReply whole = HttpReply::Ok(body);
    // honourRange = false makes the server ignore Range and send the whole body with 200.
    whole.honourRange = false;
    server.Script("/whole", whole);
    HttpReply wrongRange = HttpReply::Ok(body);
    // Only the header is overridden: the body is still bytes 100-199, and the client accepts it
    // without checking the header against what arrives.
    wrongRange.contentRange = "bytes 0-99/1000";
    server.Script("/wrong-range", wrongRange);
    HttpReply longer = HttpReply::Ok(body);
    // The announced length of 150 is more than the 100 bytes sent, so libcurl reports
    // CURLE_PARTIAL_FILE once the connection ends early.
    longer.contentLength = 150;
    server.Script("/longer", longer);
    HttpReply shorter = HttpReply::Ok(body);
    // With a length of 40, libcurl stops reading after 40 bytes and reports success. The rest of
    // the range is never delivered.
    shorter.contentLength = 40;
    server.Script("/shorter", shorter);
    struct Case {
        const char* path;
        CURLcode code;
        long status;
        std::string bytes;
        const char* header;
    };
    const Case cases[] = {
        {"/whole", CURLE_OK, 200, body, "Content-Length: 1000"},
        {"/wrong-range", CURLE_OK, 206, body.substr(100, 100), "Content-Range: bytes 0-99/1000"},
        {"/longer", CURLE_PARTIAL_FILE, 206, body.substr(100, 100), "Content-Length: 150"},
        {"/shorter", CURLE_OK, 206, body.substr(100, 40), "Content-Length: 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Fetched fetched = Fetch(server.Url(c.path), WithRange("100-199"));
        EXPECT_EQ(fetched.code, c.code);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_EQ(fetched.body, c.bytes);
        EXPECT_NE(fetched.headers.find(c.header), std::string::npos) << fetched.headers;
    }
}

TEST(TestHttpServer, DroppedConnectionIsAPartialFile)
{
    const std::string body = Pattern(5000);
    TestHttpServer server;
    HttpReply dropped = HttpReply::Ok(body);
    // The server sends 1234 of the 5000 body bytes and then drops the connection; libcurl keeps
    // what arrived and returns CURLE_PARTIAL_FILE.
    dropped.dropAfterBodyBytes = 1234;
    server.Script("/file", dropped);

    const Fetched fetched = Fetch(server.Url("/file"));

    EXPECT_EQ(fetched.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(fetched.body, body.substr(0, 1234));
}

TEST(TestHttpServer, RedirectChainAndLoop)
{
    TestHttpServer server;
    // The chain uses a root-relative Location, an absolute URL and a bare relative "final?x=1".
    // The bare one resolves against /r3 to /final?x=1, so all three forms of resolution are
    // exercised.
    server.Script("/r1", HttpReply::Redirect(302, "/r2"));
    server.Script("/r2", HttpReply::Redirect(301, server.Url("/r3")));
    server.Script("/r3", HttpReply::Redirect(307, "final?x=1"));
    server.Script("/final", HttpReply::Ok("arrived"));
    server.Script("/a", HttpReply::Redirect(302, "/b"));
    server.Script("/b", HttpReply::Redirect(302, server.Url("/a")));
    // MAXREDIRS 5 caps the loop: the first request plus five follows makes six requests before the
    // sixth redirect fails with CURLE_TOO_MANY_REDIRECTS.
    const auto follow = [](CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    };

    const Fetched chain = Fetch(server.Url("/r1"), follow);
    EXPECT_EQ(chain.code, CURLE_OK);
    EXPECT_EQ(chain.status, 200);
    EXPECT_EQ(chain.body, "arrived");
    EXPECT_EQ(chain.redirects, 3);
    EXPECT_EQ(Paths(server), (std::vector<std::string>{"/r1", "/r2", "/r3", "/final"}));
    EXPECT_EQ(server.Requests().back().target, "/final?x=1");

    const Fetched loop = Fetch(server.Url("/a"), follow);
    EXPECT_EQ(loop.code, CURLE_TOO_MANY_REDIRECTS);
    // The four requests of the chain plus the six of the loop give ten in total.
    EXPECT_EQ(server.Requests().size(), 4u + 6u);
}

TEST(TestHttpServer, PinnedRequestReachesTheChosenServer)
{
    // Both servers bind distinct loopback addresses, so a request that reaches the wrong one shows
    // up as a changed request count on the other.
    TestHttpServer second("127.0.0.2");
    TestHttpServer third("127.0.0.3");
    second.Script("/file", HttpReply::Ok("from .2"));
    third.Script("/file", HttpReply::Ok("from .3"));
    struct Case {
        TestHttpServer* target;
        TestHttpServer* other;
        const char* body;
    };
    for (const Case& c : {Case{&second, &third, "from .2"}, Case{&third, &second, "from .3"}}) {
        SCOPED_TRACE(c.target->Address());
        const std::string port = std::to_string(c.target->Port());
        // A CONNECT_TO entry with an empty host and port on the left matches any URL. The
        // connection goes to the chosen address and port, and mirror.test is never resolved.
        const std::string entry = "::" + c.target->Address() + ":" + port;
        const List pins(curl_slist_append(nullptr, entry.c_str()));
        const size_t otherBefore = c.other->Requests().size();

        const Fetched fetched = Fetch("http://mirror.test:" + port + "/file", [&](CURL* easy) {
            curl_easy_setopt(easy, CURLOPT_CONNECT_TO, pins.get());
        });

        EXPECT_EQ(fetched.code, CURLE_OK);
        EXPECT_EQ(fetched.body, c.body);
        const RecordedRequest request = c.target->Requests().back();
        // The Host header keeps the name from the URL even though the socket went to a pinned
        // address.
        EXPECT_EQ(request.host, "mirror.test:" + port);
        EXPECT_EQ(request.userAgent, kUserAgent);
        EXPECT_EQ(request.localAddress, c.target->Address());
        EXPECT_EQ(request.localPort, c.target->Port());
        EXPECT_EQ(request.peerAddress.substr(0, 4), "127.");
        EXPECT_EQ(c.other->Requests().size(), otherBefore);
    }
}

// The handler runs for every request and answers with the method and the "sign" field, so the
// reply shows what the server parsed from the multipart body.
TEST(TestHttpServer, FormFieldsAndHandlerAndKeepAlive)
{
    TestHttpServer server;
    server.SetHandler([](const RecordedRequest& request) {
        const auto sign = request.formFields.find("sign");
        return HttpReply::Ok(request.method + " " +
                             (sign == request.formFields.end() ? "" : sign->second));
    });
    Easy easy = NewEasy(server.Url("/report"));
    curl_mime* mime = curl_mime_init(easy.get());
    // 3000 bytes make the form larger than a trivially small body, so the parser has to handle a
    // part of real size.
    const std::string data(3000, 'd');
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"sign", "abc123"},
                                      std::pair<std::string, std::string>{"data", data}}) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.c_str(), value.size());
    }
    curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, mime);

    const Fetched posted = Perform(easy.get());
    // HTTPGET switches the reused handle back to GET. The second request therefore carries no
    // form, and the reply ends in an empty sign.
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    const Fetched again = Perform(easy.get());
    // The mime handle is freed only after both transfers, since the easy handle refers to it while
    // posting.
    curl_mime_free(mime);

    EXPECT_EQ(posted.code, CURLE_OK);
    EXPECT_EQ(posted.body, "POST abc123");
    EXPECT_EQ(again.body, "GET ");
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].formFields,
              (std::map<std::string, std::string>{{"sign", "abc123"}, {"data", data}}));
    // An equal client port on both requests shows the second transfer reused the first connection
    // instead of opening a new one.
    EXPECT_EQ(requests[0].peerPort, requests[1].peerPort);
}

TEST(TestHttpServer, TlsVerification)
{
    const TestCertificate certificate("mirror.test", {"127.0.0.2"});
    TestHttpServer server("127.0.0.2", 0, certificate);
    server.Script("/file", HttpReply::Ok(Pattern(300)));
    const std::string port = std::to_string(server.Port());
    const std::string pin = "::127.0.0.2:" + port;
    const List pins(curl_slist_append(nullptr, pin.c_str()));
    curl_blob trusted{};
    trusted.data = const_cast<char*>(certificate.CertificatePem().data());
    trusted.len = certificate.CertificatePem().size();
    // CURL_BLOB_COPY makes libcurl copy the PEM bytes when the option is set.
    trusted.flags = CURL_BLOB_COPY;
    struct Case {
        const char* name;
        std::string url;
        bool verify;
        bool trust;
        CURLcode code;
    };
    const Case cases[] = {
        {"untrusted", server.Url("/file"), true, false, CURLE_PEER_FAILED_VERIFICATION},
        {"not verified", server.Url("/file"), false, false, CURLE_OK},
        {"trusted address", server.Url("/file"), true, true, CURLE_OK},
        {"trusted name", "https://mirror.test:" + port + "/file", true, true, CURLE_OK},
        {"other name", "https://other.test:" + port + "/file", true, true,
         CURLE_PEER_FAILED_VERIFICATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fetched fetched = Fetch(c.url, [&](CURL* easy) {
            curl_easy_setopt(easy, CURLOPT_CONNECT_TO, pins.get());
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, c.verify ? 1L : 0L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, c.verify ? 2L : 0L);
            if (c.trust) {
                curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &trusted);
            }
            // A range on every case shows that the TLS path also serves 206 partial content.
            curl_easy_setopt(easy, CURLOPT_RANGE, "10-19");
        });
        EXPECT_EQ(fetched.code, c.code);
        if (c.code == CURLE_OK) {
            EXPECT_EQ(fetched.status, 206);
            EXPECT_EQ(fetched.body, Pattern(300).substr(10, 10));
        }
    }
    // The last case fails during the handshake and sends no request, so the last recorded Host
    // comes from the "trusted name" case.
    EXPECT_EQ(server.Requests().back().host, "mirror.test:" + port);
}

TEST(TestHttpServer, StallsEndInClientTimeouts)
{
    const std::string body = Pattern(100);
    TestHttpServer server;
    HttpReply beforeHeaders = HttpReply::Ok(body);
    // The ten-minute stalls are far longer than the 300 ms client timeout, so the timeout always
    // ends the transfer first.
    beforeHeaders.stallBeforeHeaders = std::chrono::minutes(10);
    server.Script("/headers", beforeHeaders);
    HttpReply inBody = HttpReply::Ok(body);
    inBody.stallAfterBodyBytes = 30;
    inBody.stallInBody = std::chrono::minutes(10);
    server.Script("/body", inBody);
    HttpReply paced = HttpReply::Ok(body);
    // At 40 bytes per second the 100-byte body would need 2.5 s, but about 12 bytes arrive before
    // the 300 ms timeout.
    paced.bytesPerSecond = 40;
    server.Script("/paced", paced);
    struct Case {
        const char* path;
        long status;
    };
    // Only the stall before headers leaves status 0. The other two have already received their 200
    // response line when they time out.
    for (const Case& c : {Case{"/headers", 0}, Case{"/body", 200}, Case{"/paced", 200}}) {
        SCOPED_TRACE(c.path);
        const Fetched fetched = Fetch(server.Url(c.path), [](CURL* easy) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 300L);
        });
        EXPECT_EQ(fetched.code, CURLE_OPERATION_TIMEDOUT);
        EXPECT_EQ(fetched.status, c.status);
        EXPECT_LT(fetched.body.size(), body.size());
        // Whatever arrived before the timeout must be an exact prefix of the body; the stall after
        // 30 bytes, for instance, leaves at most those 30.
        EXPECT_EQ(fetched.body, body.substr(0, fetched.body.size()));
    }
}

TEST(TestHttpServer, PacedBodyArrivesWhole)
{
    const std::string body = Pattern(300);
    TestHttpServer server;
    HttpReply paced = HttpReply::Ok(body);
    // 300 bytes at 3000 bytes per second take about 0.1 s, and no timeout is set, so the whole
    // body must arrive.
    paced.bytesPerSecond = 3000;
    server.Script("/paced", paced);

    const Fetched fetched = Fetch(server.Url("/paced"));

    EXPECT_EQ(fetched.code, CURLE_OK);
    EXPECT_EQ(fetched.body, body);
}

TEST(TestHttpServer, StopsWhileAClientIsStalled)
{
    // Held in a unique_ptr so the server can be destroyed while the client thread is still blocked
    // on it.
    auto server = std::make_unique<TestHttpServer>();
    HttpReply stalled = HttpReply::Ok("never");
    stalled.stallBeforeHeaders = std::chrono::hours(1);
    server->Script("/stall", stalled);
    Fetched fetched;
    // The URL is copied into the lambda before the server is reset, so the thread never reads from
    // the destroyed server.
    std::thread client([&, url = server->Url("/stall")] { fetched = Fetch(url); });
    // Waits until the server has recorded the request, which ensures the client is connected and
    // stalled before the server stops.
    while (server->Requests().empty()) {
        std::this_thread::yield();
    }

    server.reset();
    client.join();

    // Stopping the server must end the hour-long stall and close the connection; no response bytes
    // were sent, so libcurl reports CURLE_GOT_NOTHING.
    EXPECT_EQ(fetched.code, CURLE_GOT_NOTHING);
}

TEST(TestHttpServer, ClosedPortRefusesConnections)
{
    const uint16_t port = FindClosedPort("127.0.0.1");

    const Fetched fetched = Fetch("http://127.0.0.1:" + std::to_string(port) + "/");

    EXPECT_EQ(fetched.code, CURLE_COULDNT_CONNECT);
    EXPECT_THROW(FindClosedPort("10.0.0.1"), std::runtime_error);
    EXPECT_THROW(TestHttpServer("192.168.1.1"), std::runtime_error);
}

TEST(HttpRequestParser, MalformedInputIsRefused)
{
    // Refused heads: a request line with no version, one with no method, a header with no colon,
    // and a header line that starts with whitespace.
    for (const char* head : {"GET /", "/ HTTP/1.1", "GET / HTTP/1.1\r\nNoColon",
                             "GET / HTTP/1.1\r\n Host: x"}) {
        RecordedRequest request;
        EXPECT_FALSE(HttpRequestParser::ParseHead(head, request)) << head;
    }
    const std::string type = "multipart/form-data; boundary=\"XY\"";
    const std::string part = "--XY\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1";
    EXPECT_EQ(HttpRequestParser::ParseMultipartForm(type, part + "\r\n--XY--\r\n"),
              (std::map<std::string, std::string>{{"a", "1"}}));
    // A form body without its closing delimiter, a cut-off delimiter, or a part that stops in its
    // headers yields no fields at all, rather than only some of them.
    for (const std::string& body : {part, part + "\r\n--XY", std::string("--XY\r\nContent")}) {
        EXPECT_TRUE(HttpRequestParser::ParseMultipartForm(type, body).empty()) << body;
    }
    // A content type without a boundary parameter also yields no fields.
    EXPECT_TRUE(HttpRequestParser::ParseMultipartForm("multipart/form-data", part).empty());
    // Empty, bare "-", reversed, non-byte units, non-numeric, a zero-length suffix and multiple
    // ranges all fall back to the whole body.
    for (const char* range :
         {"bytes=", "bytes=-", "bytes=5-2", "items=1-2", "bytes=a-b", "bytes=-0", "bytes=1-2,4-5"}) {
        EXPECT_EQ(HttpRequestParser::SelectRange(range, 100).kind,
                  ByteRangeSelection::Kind::Whole)
            << range;
    }
}

}  // namespace
