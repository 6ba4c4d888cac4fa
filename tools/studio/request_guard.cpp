/*
 * Judges a request by its Host, then its Origin, then its token, the first failure giving the
 * refusal, and parses whole-number parameters. The Origin is compared with the Host just accepted,
 * so that order matters.
 */
#include "studio/request_guard.h"

#include "studio/studio_token.h"

namespace adlib_tool {
namespace {

// Folds ASCII letters only, whatever the locale.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

}  // namespace

std::optional<Refusal> RefusalOf(const RequestFacts& request, unsigned port, std::string_view token) {
    const std::string suffix = ":" + std::to_string(port);
    // Host names are case-insensitive; the address and port are digits.
    const std::string host = request.host ? Lowered(*request.host) : std::string();
    // An absent Host is empty here and so refused too. The port is required: on port 8080, plain
    // "localhost" fails.
    if (host != "127.0.0.1" + suffix && host != "localhost" + suffix)
        return Refusal{403, request.host ? "this server answers only as 127.0.0.1" + suffix + " or localhost" + suffix
                                         : "the request names no Host"};
    // A page's own requests carry its origin, which is the Host it asked.
    if (request.origin && Lowered(*request.origin) != "http://" + host)
        return Refusal{403, "requests from other pages are refused"};
    if (!request.token) return Refusal{403, "the request carries no token"};
    if (!TokensMatch(*request.token, token)) return Refusal{403, "the token is wrong"};
    return std::nullopt;
}

std::optional<std::uint64_t> WholeNumber(std::string_view text, std::uint64_t most) {
    // The largest 64-bit value has 20 digits; leading zeros count towards the length.
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so nothing wraps. With `most` 255 and value 25, digit 5
        // passes (25 > 25 is false) but 6 fails (25 > 24).
        if (digit > most || value > (most - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace adlib_tool
