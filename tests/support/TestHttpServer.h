#pragma once
// TestHttpServer: a scriptable HTTP/1.1 server (plain, or TLS with a
// TestCertificate) on a loopback address, for tests of HTTP clients.
//
// Contract
// - Listens from construction on `address` (127.0.0.x only) and `port`
//   (0: any free port; Port() tells which). Construction throws
//   std::runtime_error when it cannot listen.
// - Each request is answered by the reply scripted for its path (the
//   target without the query, see Script), else by the handler (see
//   SetHandler), else with 404. Replies can carry faults; see HttpReply.
//   Keep-alive connections are served request after request.
// - Every request whose head and body arrived is recorded, before its
//   answer is sent: once a client has the answer (or a part of it), the
//   request is in Requests(). Bodies are read by Content-Length only; a
//   chunked request body is answered with 501 and the connection closed.
// - Threads: one accept thread and one thread per connection, all owned by
//   the server. Script, SetHandler, Requests and Stop may be called from
//   any thread at any time. The handler runs on a connection thread, on
//   several at once if clients overlap; it must not throw or call Stop.
// - Stop() (also run by the destructor) ends every wait of a stalled reply,
//   closes every connection and the listening socket, and joins all
//   threads; it returns once no server thread is left. After Stop, Port()
//   and Requests() still answer; new connections are refused.

#include "support/HttpReply.h"
#include "support/RecordedRequest.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ServerChannel;
class TestCertificate;
struct ssl_ctx_st;

class TestHttpServer {
public:
    using Handler = std::function<HttpReply(const RecordedRequest&)>;

    explicit TestHttpServer(std::string address = "127.0.0.1", uint16_t port = 0);
    // The same over TLS, presenting `certificate` (copied; it may go away).
    TestHttpServer(std::string address, uint16_t port, const TestCertificate& certificate);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    const std::string& Address() const { return address_; }
    uint16_t Port() const { return port_; }
    // "http://address:port/path" (https for TLS); `path` starts with '/'.
    std::string Url(const std::string& path) const;

    // Answers requests for `path` with `reply` from now on (replacing any
    // earlier script for the path).
    void Script(const std::string& path, HttpReply reply);
    // Answers requests that no script covers.
    void SetHandler(Handler handler);

    // A copy of every request recorded so far, in arrival order.
    std::vector<RecordedRequest> Requests() const;

    void Stop();

private:
    struct TlsContextFree {
        void operator()(ssl_ctx_st* context) const;
    };

    void Listen(uint16_t port);
    void AcceptLoop();
    void StartConnection(int socket);
    void JoinFinishedConnections();
    void Serve(int socket, uint64_t serial);
    bool ServeOne(ServerChannel& channel, std::string& buffer, int socket);
    bool Answer(ServerChannel& channel, const RecordedRequest& request, const HttpReply& reply);
    bool SendBody(ServerChannel& channel, const std::string& content, const HttpReply& reply);
    HttpReply ChooseReply(const RecordedRequest& request);
    void Record(const RecordedRequest& request);
    // Waits until `deadline` or Stop; true when the server still runs.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

    std::string address_;
    uint16_t port_ = 0;
    std::unique_ptr<ssl_ctx_st, TlsContextFree> tls_;
    int listenSocket_ = -1;
    int wakePipe_[2] = {-1, -1};

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, HttpReply> scripts_;
    Handler handler_;
    std::vector<RecordedRequest> requests_;
    std::set<int> openSockets_;
    // Connection threads by serial number; a thread moves itself to
    // finishedThreads_ as it ends, and the accept thread joins those.
    uint64_t nextSerial_ = 0;
    std::map<uint64_t, std::thread> connectionThreads_;
    std::vector<std::thread> finishedThreads_;
    std::thread acceptThread_;
};
