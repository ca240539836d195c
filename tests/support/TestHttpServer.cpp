/*
 * Runs an HTTP/1.1 test server on a loopback address, plain or TLS. One accept thread polls the
 * listening socket and a wake pipe and starts one thread per accepted connection. Each connection
 * thread reads request heads and bodies and records every request. It then picks a reply: a script
 * for the path, else the handler's reply, else 404. The reply goes out with optional range
 * handling, pacing, stalls and drops. Scripts, handler, records, open sockets, both thread
 * collections and stopping_ are guarded by mutex_. Stop shuts everything down and joins all
 * threads before closing descriptors.
 */
#include "support/TestHttpServer.h"

#include "support/HttpRequestParser.h"
#include "support/LoopbackSocket.h"
#include "support/ServerChannel.h"
#include "support/TestCertificate.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <tuple>

namespace {

// Once more than this is buffered without a blank line, the connection is closed without a reply.
constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kReadChunk = 16 * 1024;

struct BioFree { void operator()(BIO* p) const { BIO_free(p); } };
struct KeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct CertFree { void operator()(X509* p) const { X509_free(p); } };

// Parses the two PEM texts back into OpenSSL objects and loads them into a new server context. Any
// parse or load failure throws the same error, and the context is freed first.
SSL_CTX* MakeTlsContext(const TestCertificate& certificate)
{
    std::unique_ptr<BIO, BioFree> certBio(
        BIO_new_mem_buf(certificate.CertificatePem().data(),
                        static_cast<int>(certificate.CertificatePem().size())));
    std::unique_ptr<BIO, BioFree> keyBio(
        BIO_new_mem_buf(certificate.PrivateKeyPem().data(),
                        static_cast<int>(certificate.PrivateKeyPem().size())));
    if (!certBio || !keyBio) {
        throw std::runtime_error("TestHttpServer: no memory for the certificate");
    }
    std::unique_ptr<X509, CertFree> cert(
        PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!cert || !key || context == nullptr || SSL_CTX_use_certificate(context, cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context, key.get()) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("TestHttpServer: the certificate was not accepted");
    }
    return context;
}

// Server threads get EPIPE from a write to a closed peer, never SIGPIPE.
void BlockBrokenPipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // A signal mask is per thread, so each server thread calls this for itself.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    // Codes not listed still get a well-formed status line, using the text "Status".
    default: return "Status";
    }
}

// Reads into `buffer` until it holds at least `size` bytes; false when the
// stream ends first.
bool ReadAtLeast(ServerChannel& channel, std::string& buffer, size_t size)
{
    char chunk[kReadChunk];
    while (buffer.size() < size) {
        const size_t n = channel.Read(chunk, sizeof(chunk));
        if (n == 0) {
            return false;
        }
        // Reads may run past `size`. The extra bytes stay in buffer as the start of the next
        // request.
        buffer.append(chunk, n);
    }
    return true;
}

// Reads until `buffer` holds a whole request head; its length without the
// empty line, or npos when the stream ends or the head is too long.
size_t ReadHead(ServerChannel& channel, std::string& buffer)
{
    char chunk[kReadChunk];
    for (;;) {
        const size_t end = buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            return end;
        }
        // The limit is checked only after searching, so a head can still be found when the buffer
        // holds up to kMaxHead plus one chunk.
        if (buffer.size() > kMaxHead) {
            return std::string::npos;
        }
        const size_t n = channel.Read(chunk, sizeof(chunk));
        if (n == 0) {
            return std::string::npos;
        }
        buffer.append(chunk, n);
    }
}

bool SendStatusOnly(ServerChannel& channel, int status)
{
    // Used only for refusals, and the caller always closes the connection afterwards.
    return channel.WriteAll("HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace

// An out-of-line deleter lets tls_ be a unique_ptr over the context type without the header
// needing OpenSSL's definitions.
void TestHttpServer::TlsContextFree::operator()(ssl_ctx_st* context) const
{
    SSL_CTX_free(context);
}

TestHttpServer::TestHttpServer(std::string address, uint16_t port) : address_(std::move(address))
{
    Listen(port);
}

TestHttpServer::TestHttpServer(std::string address, uint16_t port,
                               const TestCertificate& certificate)
    : address_(std::move(address)), tls_(MakeTlsContext(certificate))
{
    Listen(port);
}

TestHttpServer::~TestHttpServer()
{
    Stop();
}

void TestHttpServer::Listen(uint16_t port)
{
    listenSocket_ = BindLoopback(address_, port);
    // The backlog is 64. On failure the listening socket is closed here, because the destructor
    // will not run.
    if (listen(listenSocket_, 64) != 0 || pipe2(wakePipe_, O_CLOEXEC) != 0) {
        close(listenSocket_);
        throw std::runtime_error("TestHttpServer: cannot listen on " + address_);
    }
    port_ = LocalPort(listenSocket_);
    // The accept thread starts only after port_ and the wake pipe exist.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

std::string TestHttpServer::Url(const std::string& path) const
{
    return std::string(tls_ ? "https://" : "http://") + address_ + ":" + std::to_string(port_) +
           path;
}

void TestHttpServer::Script(const std::string& path, HttpReply reply)
{
    std::lock_guard lock(mutex_);
    // A later script for the same path replaces the earlier one.
    scripts_.insert_or_assign(path, std::move(reply));
}

void TestHttpServer::SetHandler(Handler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<RecordedRequest> TestHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestHttpServer::Stop()
{
    {
        std::lock_guard lock(mutex_);
        // A second call returns at once; this happens when the destructor follows an explicit
        // Stop.
        if (stopping_) {
            return;
        }
        stopping_ = true;
        for (int socket : openSockets_) {
            // Sockets are shut down, not closed. This wakes blocked reads and writes, while each
            // connection thread still owns and closes its own descriptor.
            shutdown(socket, SHUT_RDWR);
        }
    }
    // Wakes every WaitUntil, so stalls and pacing delays end at once.
    stopped_.notify_all();
    const char wake = 1;
    // The byte wakes AcceptLoop's poll so it returns. A failed write is ignored.
    [[maybe_unused]] const ssize_t written = write(wakePipe_[1], &wake, 1);
    acceptThread_.join();
    // The accept thread is gone: no connection thread is added any more.
    std::map<uint64_t, std::thread> running;
    {
        std::lock_guard lock(mutex_);
        // The threads are swapped out under the lock but joined outside it, because exiting
        // threads lock mutex_ themselves. A thread missing from the emptied map skips handing
        // itself over.
        running.swap(connectionThreads_);
    }
    for (auto& [serial, thread] : running) {
        thread.join();
    }
    // Joins the threads that had already moved themselves to finishedThreads_ before the swap.
    JoinFinishedConnections();
    close(listenSocket_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
}

void TestHttpServer::AcceptLoop()
{
    BlockBrokenPipe();
    for (;;) {
        pollfd watched[2] = {{listenSocket_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // On an interrupted poll, the revents checks below decide what happens next. Any other
        // poll error ends the loop.
        if (poll(watched, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        if (watched[0].revents == 0) {
            continue;
        }
        // Reaps threads that ended since the last accept, so finished ones do not pile up while
        // the server runs.
        JoinFinishedConnections();
        const int socket = accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket >= 0) {
            StartConnection(socket);
        }
    }
}

void TestHttpServer::StartConnection(int socket)
{
    std::lock_guard lock(mutex_);
    // Once Stop has begun, a new connection is closed at once, so Stop's list of threads to join
    // stays complete.
    if (stopping_) {
        close(socket);
        return;
    }
    // Registered so Stop can shut this socket down.
    openSockets_.insert(socket);
    const uint64_t serial = nextSerial_++;
    // Under the lock: the thread cannot reach its own end before it is in
    // the map.
    connectionThreads_.emplace(serial,
                               std::thread([this, socket, serial] { Serve(socket, serial); }));
}

void TestHttpServer::JoinFinishedConnections()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(finishedThreads_);
    }
    for (std::thread& thread : finished) {
        thread.join();
    }
}

void TestHttpServer::Serve(int socket, uint64_t serial)
{
    BlockBrokenPipe();
    {
        ServerChannel channel(socket, tls_.get());
        if (channel.Handshake()) {
            std::string buffer;
            // ServeOne does all the work. Bytes left in buffer carry over to the next request on
            // the same connection.
            while (ServeOne(channel, buffer, socket)) {
            }
            // Finish runs only after a successful handshake. The channel is destroyed at the brace
            // below, before the socket is closed.
            channel.Finish();
        }
    }
    std::lock_guard lock(mutex_);
    // Erase and close happen under the same lock as Stop's shutdown loop, so Stop never shuts down
    // a descriptor number after it is closed and possibly reused.
    openSockets_.erase(socket);
    close(socket);
    const auto self = connectionThreads_.find(serial);
    if (self != connectionThreads_.end()) {
        // A thread cannot join itself, so it hands its std::thread to finishedThreads_, where
        // AcceptLoop or Stop joins it.
        finishedThreads_.push_back(std::move(self->second));
        connectionThreads_.erase(self);
    }
}

// Serves one request; true when the connection stays open for another.
bool TestHttpServer::ServeOne(ServerChannel& channel, std::string& buffer, int socket)
{
    const size_t headSize = ReadHead(channel, buffer);
    if (headSize == std::string::npos) {
        return false;
    }
    RecordedRequest request;
    if (!HttpRequestParser::ParseHead(std::string_view(buffer).substr(0, headSize), request)) {
        SendStatusOnly(channel, 400);
        return false;
    }
    // Removes the head plus the four bytes of its blank-line terminator.
    buffer.erase(0, headSize + 4);
    // Any Transfer-Encoding, chunked or otherwise, is refused with 501 and the connection closes.
    if (!request.Header("Transfer-Encoding").empty()) {
        SendStatusOnly(channel, 501);
        return false;
    }
    const std::optional<uint64_t> length = HttpRequestParser::ContentLength(request);
    // A Content-Length the parser rejects gets 400 and the connection closes.
    if (!length) {
        SendStatusOnly(channel, 400);
        return false;
    }
    // 100 Continue is sent only when a body is expected and the client asked for it, in any letter
    // case.
    if (*length > 0 && Lower(request.Header("Expect")) == "100-continue" &&
        !channel.WriteAll("HTTP/1.1 100 Continue\r\n\r\n")) {
        return false;
    }
    if (!ReadAtLeast(channel, buffer, *length)) {
        return false;
    }
    // Only the declared length becomes the body. Any following bytes stay buffered for the next
    // request.
    request.body = buffer.substr(0, *length);
    buffer.erase(0, *length);
    request.formFields =
        HttpRequestParser::ParseMultipartForm(request.Header("Content-Type"), request.body);
    std::tie(request.localAddress, request.localPort) = LocalEnd(socket);
    std::tie(request.peerAddress, request.peerPort) = PeerEnd(socket);
    // The request is recorded before answering, so a test sees it even when the reply stalls or
    // fails.
    Record(request);
    const bool keepOpen = Answer(channel, request, ChooseReply(request));
    // A client's "Connection: close" ends the connection after this reply, whatever its letter
    // case.
    return keepOpen && Lower(request.Header("Connection")) != "close";
}

void TestHttpServer::Record(const RecordedRequest& request)
{
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
}

HttpReply TestHttpServer::ChooseReply(const RecordedRequest& request)
{
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Scripts take priority over the handler and match the path exactly.
        const auto script = scripts_.find(request.path);
        if (script != scripts_.end()) {
            return script->second;
        }
        // The handler is copied under the lock and called outside it, so a slow handler does not
        // block other connections.
        handler = handler_;
    }
    if (handler) {
        return handler(request);
    }
    return HttpReply::Status(404, "not found");
}

// Sends the reply; true when the connection may carry another request.
bool TestHttpServer::Answer(ServerChannel& channel, const RecordedRequest& request,
                            const HttpReply& reply)
{
    // WaitUntil returns false once Stop begins, which ends the connection without a reply.
    if (!WaitUntil(std::chrono::steady_clock::now() + reply.stallBeforeHeaders)) {
        return false;
    }
    int status = reply.status;
    std::string content = reply.body;
    std::string contentRange;
    if (reply.honourRange && status == 200 && !request.range.empty()) {
        const ByteRangeSelection selection =
            HttpRequestParser::SelectRange(request.range, content.size());
        const std::string total = std::to_string(content.size());
        if (selection.kind == ByteRangeSelection::Kind::Part) {
            status = 206;
            content = content.substr(selection.first, selection.last - selection.first + 1);
            contentRange = "bytes " + std::to_string(selection.first) + "-" +
                           std::to_string(selection.last) + "/" + total;
        } else if (selection.kind == ByteRangeSelection::Kind::Unsatisfiable) {
            status = 416;
            content.clear();
            contentRange = "bytes */" + total;
        }
    }
    // A contentRange set in the reply overrides the computed one.
    contentRange = reply.contentRange.value_or(contentRange);
    // A forced length, a forced range or a drop announces close, since the body sent may not match
    // what the head states.
    const bool closeAfter = reply.contentLength || reply.contentRange || reply.dropAfterBodyBytes;

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    if (!contentRange.empty()) {
        head += "Content-Range: " + contentRange + "\r\n";
    }
    // A forced contentLength is sent as is, even when it differs from the body's real size.
    head += "Content-Length: " + std::to_string(reply.contentLength.value_or(content.size())) +
            "\r\n";
    head += closeAfter ? "Connection: close\r\n\r\n" : "\r\n";
    if (!channel.WriteAll(head)) {
        return false;
    }
    // HEAD gets only the head, which still carries the full body's Content-Length.
    if (request.method == "HEAD") {
        return !closeAfter;
    }
    return SendBody(channel, content, reply) && !closeAfter;
}

// Sends the body with the reply's pace, stall and drop; false when the
// connection must be closed (dropped, stopped or failed).
bool TestHttpServer::SendBody(ServerChannel& channel, const std::string& content,
                              const HttpReply& reply)
{
    const auto start = std::chrono::steady_clock::now();
    // The body goes out in 20 slices per second, at least 1 byte each: 1000 bytes/s gives 50-byte
    // slices. A rate of 0 sends the whole body in one write.
    const size_t slice =
        reply.bytesPerSecond == 0 ? content.size() : std::max<size_t>(1, reply.bytesPerSecond / 20);
    // stalled starts true when no stall is configured, which disables the stall checks below.
    bool stalled = !reply.stallAfterBodyBytes;
    size_t sent = 0;
    while (sent < content.size()) {
        // The connection is dropped after exactly that many bytes, before anything more is
        // written.
        if (reply.dropAfterBodyBytes && sent >= *reply.dropAfterBodyBytes) {
            return false;
        }
        if (!stalled && sent >= *reply.stallAfterBodyBytes) {
            stalled = true;
            if (!WaitUntil(std::chrono::steady_clock::now() + reply.stallInBody)) {
                return false;
            }
        }
        // next is clamped so a write ends exactly at the drop point or the stall point.
        size_t next = std::min(content.size(), sent + slice);
        if (reply.dropAfterBodyBytes) {
            next = std::min(next, *reply.dropAfterBodyBytes);
        }
        if (!stalled) {
            next = std::min(next, *reply.stallAfterBodyBytes);
        }
        if (!channel.WriteAll(std::string_view(content).substr(sent, next - sent))) {
            return false;
        }
        sent = next;
        if (reply.bytesPerSecond != 0) {
            // Each write is paced from the start time: after 100 bytes at 1000 bytes/s, the thread
            // waits until 100 ms have passed since start.
            const auto due = start + std::chrono::milliseconds(sent * 1000 / reply.bytesPerSecond);
            if (!WaitUntil(due)) {
                return false;
            }
        }
    }
    return true;
}

bool TestHttpServer::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    // wait_until returns the predicate's value. The result is true when the deadline passed
    // normally and false once stopping_ is set. A deadline already in the past returns at once.
    return !stopped_.wait_until(lock, deadline, [this] { return stopping_; });
}
