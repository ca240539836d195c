/*
 * Parses what the test HTTP servers need from a request: the head, Content-Length, multipart form
 * bodies and byte Range headers. It works on string_view slices, so text is copied only when a
 * field is stored. The private helpers Cut, Trim, Lower and Decimal do the splitting and checking.
 * ParseHead fills a RecordedRequest that ContentLength then reads, and SelectRange works on range
 * text and a body length. Malformed input is reported as false, nullopt, an empty map or a Whole
 * selection.
 */
#include "support/HttpRequestParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Strips only spaces and tabs, the whitespace that can surround header values and parameters.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Only ASCII digits pass, so signs, spaces and hex are refused; from_chars reports a value above
// UINT64_MAX as an error, which gives nullopt.
std::optional<uint64_t> Decimal(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Splits off the text before the first `separator`; false when there is none.
bool Cut(std::string_view& text, std::string_view separator, std::string_view& before)
{
    // On failure text and before are untouched, which lets callers treat the remainder as the last
    // item.
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return false;
    }
    before = text.substr(0, at);
    text.remove_prefix(at + separator.size());
    return true;
}

bool ParseRequestLine(std::string_view line, RecordedRequest& out)
{
    std::string_view method;
    std::string_view target;
    // Method and target each end at a space, and what follows must start with HTTP/; 'GET /a?b
    // HTTP/1.1' gives method GET, target /a?b and path /a.
    if (!Cut(line, " ", method) || !Cut(line, " ", target)) {
        return false;
    }
    if (method.empty() || target.empty() || line.substr(0, 5) != "HTTP/") {
        return false;
    }
    out.method = std::string(method);
    out.target = std::string(target);
    out.path = std::string(target.substr(0, target.find('?')));
    return true;
}

// The value of `key="value"` or `key=value` among `;`-separated parameters.
std::optional<std::string> Parameter(std::string_view parameters, std::string_view key)
{
    while (!parameters.empty()) {
        // item starts as the whole remainder, so when no ';' is left it stays the last parameter
        // and parameters is emptied to end the loop.
        std::string_view item = parameters;
        if (!Cut(parameters, ";", item)) {
            parameters = {};
        }
        item = Trim(item);
        std::string_view name;
        // Names are lower-cased before comparing, so key must be given in lower case.
        if (!Cut(item, "=", name) || Lower(Trim(name)) != key) {
            continue;
        }
        item = Trim(item);
        // Quotes are removed only when they wrap the whole value; anything inside them is kept as
        // is.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"') {
            item = item.substr(1, item.size() - 2);
        }
        return std::string(item);
    }
    return std::nullopt;
}

std::optional<std::string> PartName(std::string_view partHead)
{
    while (!partHead.empty()) {
        std::string_view line = partHead;
        if (!Cut(partHead, "\r\n", line)) {
            partHead = {};
        }
        std::string_view name;
        if (Cut(line, ":", name) && Lower(Trim(name)) == "content-disposition") {
            // Only the first Content-Disposition line is used, even when it has no name parameter.
            return Parameter(line, "name");
        }
    }
    return std::nullopt;
}

}  // namespace

namespace HttpRequestParser {

bool ParseHead(std::string_view head, RecordedRequest& out)
{
    std::string_view line = head;
    // A head without CRLF is a request line alone.
    if (!Cut(head, "\r\n", line)) {
        line = head;
        head = {};
    }
    if (!ParseRequestLine(line, out)) {
        return false;
    }
    while (!head.empty()) {
        if (!Cut(head, "\r\n", line)) {
            line = head;
            head = {};
        }
        std::string_view name;
        // Rejects a line with no colon, an empty name, or whitespace around the name, such as
        // 'Host : x'.
        if (!Cut(line, ":", name) || Trim(name).empty() || Trim(name) != name) {
            return false;
        }
        out.headers.emplace_back(std::string(name), std::string(Trim(line)));
    }
    // Header returns the first match ignoring case, or an empty string when the header is absent.
    out.host = out.Header("Host");
    out.userAgent = out.Header("User-Agent");
    out.range = out.Header("Range");
    return true;
}

std::optional<uint64_t> ContentLength(const RecordedRequest& request)
{
    const std::string text = request.Header("Content-Length");
    // An absent or empty header counts as no body.
    if (text.empty()) {
        return 0;
    }
    const std::optional<uint64_t> length = Decimal(text);
    if (!length || *length > kMaxBody) {
        return std::nullopt;
    }
    return length;
}

std::map<std::string, std::string> ParseMultipartForm(std::string_view contentType,
                                                      std::string_view body)
{
    std::string_view type = contentType.substr(0, contentType.find(';'));
    // A parameter list after the type is required, because the boundary is given there.
    if (Lower(Trim(type)) != "multipart/form-data" || type.size() == contentType.size()) {
        return {};
    }
    const std::optional<std::string> boundary =
        Parameter(contentType.substr(type.size() + 1), "boundary");
    if (!boundary || boundary->empty()) {
        return {};
    }
    // Prefixing CRLF lets the first boundary, which has nothing before it, match the same
    // delimiter as the later ones; any preamble ends up in skipped.
    const std::string delimiter = "\r\n--" + *boundary;
    const std::string framed = "\r\n" + std::string(body);
    std::string_view rest = framed;
    std::string_view skipped;
    if (!Cut(rest, delimiter, skipped)) {
        return {};
    }
    std::map<std::string, std::string> fields;
    // After each delimiter, CRLF starts another part and '--' marks the closing delimiter;
    // anything else, or a part without a blank line or a following delimiter, makes the whole form
    // empty.
    while (rest.substr(0, 2) == "\r\n") {
        rest.remove_prefix(2);
        std::string_view partHead;
        std::string_view value;
        if (!Cut(rest, "\r\n\r\n", partHead) || !Cut(rest, delimiter, value)) {
            return {};
        }
        if (const std::optional<std::string> name = PartName(partHead)) {
            // emplace keeps the first value of a repeated name, and parts without a name are
            // dropped.
            fields.emplace(*name, std::string(value));
        }
    }
    if (rest.substr(0, 2) != "--") {
        return {};
    }
    return fields;
}

ByteRangeSelection SelectRange(std::string_view rangeHeader, uint64_t total)
{
    ByteRangeSelection whole;
    std::string_view rangeSet = Trim(rangeHeader);
    std::string_view unit;
    if (!Cut(rangeSet, "=", unit) || Lower(Trim(unit)) != "bytes" ||
        rangeSet.find(',') != std::string_view::npos) {
        return whole;
    }
    std::string_view firstText;
    if (!Cut(rangeSet, "-", firstText)) {
        return whole;
    }
    const std::optional<uint64_t> first = Decimal(Trim(firstText));
    const std::optional<uint64_t> last = Decimal(Trim(rangeSet));
    ByteRangeSelection selection;
    selection.kind = ByteRangeSelection::Kind::Part;
    // Suffix form: 'bytes=-500' on 1000 bytes selects 500 to 999, and a suffix longer than the
    // body selects all of it; '-0' or a missing number is served whole.
    if (!first) {
        if (!last || *last == 0) {
            return whole;
        }
        // An empty body has no bytes for a suffix to select.
        if (total == 0) {
            selection.kind = ByteRangeSelection::Kind::Unsatisfiable;
            return selection;
        }
        selection.first = total - std::min(*last, total);
        selection.last = total - 1;
        return selection;
    }
    // A non-numeric end or an end below the start makes the header malformed, so the body is
    // served whole; an empty end means up to the last byte.
    if (!Trim(rangeSet).empty() && (!last || *last < *first)) {
        return whole;
    }
    if (*first >= total) {
        selection.kind = ByteRangeSelection::Kind::Unsatisfiable;
        return selection;
    }
    selection.first = *first;
    // An open or oversized end is clamped to the last byte; 'bytes=900-2000' on 1000 bytes selects
    // 900 to 999.
    selection.last = last ? std::min(*last, total - 1) : total - 1;
    return selection;
}

}  // namespace HttpRequestParser
