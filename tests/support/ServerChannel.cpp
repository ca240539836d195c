/*
 * Wraps one accepted socket as either a plain byte stream or a server-side TLS session made from
 * the given context. For TLS, the socket is attached in Handshake, so Handshake must run before
 * Read or WriteAll. Finish sends the TLS close before the socket's owner closes it.
 */
#include "support/ServerChannel.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

ServerChannel::ServerChannel(int socket, SSL_CTX* tls) : socket_(socket)
{
    if (tls != nullptr) {
        session_ = SSL_new(tls);
    }
}

ServerChannel::~ServerChannel()
{
    // SSL_free does nothing for a null pointer, so plain channels need no check.
    SSL_free(session_);
}

bool ServerChannel::Handshake()
{
    if (session_ == nullptr) {
        return true;
    }
    return SSL_set_fd(session_, socket_) == 1 && SSL_accept(session_) == 1;
}

size_t ServerChannel::Read(char* buffer, size_t size)
{
    if (session_ != nullptr) {
        // SSL_read takes an int length, so one request is capped at INT_MAX bytes.
        const int n = SSL_read(session_, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    for (;;) {
        const ssize_t n = recv(socket_, buffer, size, 0);
        // A recv interrupted by a signal is retried. Other errors and end of stream both become 0.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
}

bool ServerChannel::WriteAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Each chunk is capped to fit SSL_write's int length. Partial writes are finished by
        // looping on the remaining bytes.
        const size_t chunk = std::min<size_t>(bytes.size(), INT_MAX);
        ssize_t n = 0;
        if (session_ != nullptr) {
            n = SSL_write(session_, bytes.data(), static_cast<int>(chunk));
        } else {
            // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising
            // SIGPIPE.
            n = send(socket_, bytes.data(), chunk, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void ServerChannel::Finish()
{
    if (session_ != nullptr) {
        SSL_shutdown(session_);
    }
}
