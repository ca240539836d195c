#pragma once
// HttpReply: what a test HTTP server sends for one request, including the
// faults a client must survive. A plain value; the server copies it for
// every request it answers.
//
// Contract
// - status, headers and body are sent as given. Content-Length is always
//   added by the server (never put it in `headers`; use contentLength to
//   send a wrong one).
// - honourRange: when true, a 200 answer to a request with a single
//   "bytes=" Range is turned into 206 with the selected bytes and a
//   matching Content-Range ("bytes first-last/total"); a range that starts
//   past the body gets 416 with "bytes */total". When false the whole body
//   goes out with the scripted status, whatever the request asked for.
// - contentLength / contentRange: sent in place of the computed values;
//   the bytes sent stay those of the body or range. The connection is
//   closed after such an answer, since its framing may be wrong.
// - dropAfterBodyBytes: the connection is closed once that many body bytes
//   have been sent (the client sees a partial body).
// - stallBeforeHeaders: the server waits that long before sending anything;
//   stallAfterBodyBytes + stallInBody: it waits after sending that many
//   body bytes. Every wait ends early when the server stops.
// - bytesPerSecond: when not 0 the body is paced to about that rate, in
//   slices of a twentieth of a second.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool honourRange = true;
    std::optional<uint64_t> contentLength;
    std::optional<std::string> contentRange;
    std::optional<size_t> dropAfterBodyBytes;
    std::chrono::milliseconds stallBeforeHeaders{0};
    std::optional<size_t> stallAfterBodyBytes;
    std::chrono::milliseconds stallInBody{0};
    size_t bytesPerSecond = 0;

    static HttpReply Ok(std::string content)
    {
        HttpReply reply;
        reply.body = std::move(content);
        return reply;
    }

    static HttpReply Status(int code, std::string content = {})
    {
        HttpReply reply;
        reply.status = code;
        reply.body = std::move(content);
        return reply;
    }

    // A redirect to `location`, absolute ("http://host:port/x") or
    // relative ("/x").
    static HttpReply Redirect(int code, std::string location)
    {
        HttpReply reply;
        reply.status = code;
        reply.headers.emplace_back("Location", std::move(location));
        return reply;
    }
};
