#pragma once
// ServerChannel: the byte stream of one accepted connection of a test
// server, plain or TLS, so the server speaks HTTP the same way over both.
//
// Contract
// - Does not own the socket; owns its TLS session (freed on destruction).
// - Handshake(): true when the channel is ready (always for plain; for TLS
//   when the TLS handshake succeeded); false: close the socket.
// - Read(): bytes read (> 0), or 0 on end of stream or any error.
// - WriteAll(): true when every byte was handed to the socket; false on
//   any error (the peer went away or the socket was shut down).
// - One thread at a time; writes never raise SIGPIPE for plain sockets
//   (TLS writes rely on the caller blocking SIGPIPE in its thread).

#include <openssl/ssl.h>

#include <cstddef>
#include <string_view>

class ServerChannel {
public:
    ServerChannel(int socket, SSL_CTX* tls);
    ~ServerChannel();
    ServerChannel(const ServerChannel&) = delete;
    ServerChannel& operator=(const ServerChannel&) = delete;

    bool Handshake();
    size_t Read(char* buffer, size_t size);
    bool WriteAll(std::string_view bytes);
    // Sends the TLS close notification (nothing for plain); for a clean end.
    void Finish();

private:
    int socket_;
    SSL* session_ = nullptr;
};
