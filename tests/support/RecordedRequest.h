#pragma once
// RecordedRequest: one request as a test HTTP server received it, kept so a
// test can check what its client sent and to which server.
//
// Contract
// - Text fields are the bytes received, undecoded. A header that was not
//   sent is an empty string; Header() finds any header by name, ignoring
//   case (the first of repeated headers).
// - formFields holds the parts of a multipart/form-data body by their
//   name="..." (the first part of a repeated name); empty for other bodies.
// - localAddress/localPort: where the connection came in (the server's own
//   address); peerAddress/peerPort: the client's end.
// - A plain value; copies are independent.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct RecordedRequest {
    std::string method;
    std::string target;  // as on the request line, with any query
    std::string path;    // target without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string host;
    std::string userAgent;
    std::string range;
    std::string body;
    std::map<std::string, std::string> formFields;
    std::string localAddress;
    uint16_t localPort = 0;
    std::string peerAddress;
    uint16_t peerPort = 0;

    std::string Header(const std::string& name) const;
};
