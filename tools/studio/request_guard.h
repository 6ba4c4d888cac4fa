// What every request to the studio must show before it is served: the
// studio's token, a Host that is the studio's own address (which keeps out
// DNS rebinding: a foreign name resolved to 127.0.0.1 still says its own
// name), and no Origin but the page's own (which keeps out other pages in
// the same browser). The server asks this for every request, whatever its
// path.
#ifndef ADLIB_TOOLS_STUDIO_REQUEST_GUARD_H
#define ADLIB_TOOLS_STUDIO_REQUEST_GUARD_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace adlib_tool {

struct RequestFacts {
    std::optional<std::string> host;    // the Host header
    std::optional<std::string> origin;  // the Origin header, when sent
    std::optional<std::string> token;   // the `token` parameter of the URL
};

struct Refusal {
    int status = 403;
    std::string reason;  // for the response's body: what was wrong, never the token
};

// Empty when the request may be served by the studio listening on `port`
// with `token`; else why it is refused (403).
std::optional<Refusal> RefusalOf(const RequestFacts& request, unsigned port, std::string_view token);

// A request's whole-number parameter: decimal digits only, at most `most`;
// none for anything else (a sign, a space, a path, a number too large).
std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t most);

}  // namespace adlib_tool

#endif
