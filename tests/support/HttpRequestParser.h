#pragma once
// HttpRequestParser: reads the parts of an HTTP/1.1 request that the test
// servers need, from bytes a client sent. Every function checks its bounds
// and gives up cleanly on malformed input; none throws.
//
// Contract
// - ParseHead(head, out): `head` is the request line and header lines, up
//   to but without the empty line. true: out's method, target, path,
//   headers, host, userAgent and range are filled. false: the request line
//   or a header line is malformed; out is left partly filled.
// - ContentLength(request): the Content-Length header as a number; 0 when
//   absent; nullopt when it is not a plain decimal number or above
//   kMaxBody.
// - ParseMultipartForm(contentType, body): the fields of a
//   multipart/form-data body by name; empty when the content type is
//   another or the body is cut short.
// - SelectRange(rangeHeader, total): which bytes of a body of `total`
//   bytes a single "bytes=first-last", "bytes=first-" or "bytes=-suffix"
//   asks for. Whole: no range, several ranges or a malformed one (served
//   as the whole body); Unsatisfiable: it starts past the end.
// - Stateless: any thread.

#include "support/RecordedRequest.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct ByteRangeSelection {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    uint64_t first = 0;
    uint64_t last = 0;
};

namespace HttpRequestParser {

inline constexpr uint64_t kMaxBody = 64u * 1024u * 1024u;

bool ParseHead(std::string_view head, RecordedRequest& out);
std::optional<uint64_t> ContentLength(const RecordedRequest& request);
std::map<std::string, std::string> ParseMultipartForm(std::string_view contentType,
                                                      std::string_view body);
ByteRangeSelection SelectRange(std::string_view rangeHeader, uint64_t total);

}  // namespace HttpRequestParser
