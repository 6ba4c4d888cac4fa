/*
 * Makes the studio's random token as hex text and compares a given token with the expected one.
 */
#include "studio/studio_token.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace adlib_tool {

std::string NewStudioToken() {
    unsigned char bytes[kTokenBytes];
    std::size_t filled = 0;
#if defined(__linux__)
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so it is called
    // until the buffer is full. Any other error leaves `filled` short, and the fallback below then
    // reads the whole buffer afresh.
    while (filled < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
#endif
    if (filled < sizeof bytes) {
        std::ifstream random("/dev/urandom", std::ios::binary);
        random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
        if (random.gcount() != static_cast<std::streamsize>(sizeof bytes))
            throw std::runtime_error("the system gives no random bytes for the studio's token");
    }
    static const char hex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += hex[byte >> 4];
        token += hex[byte & 15];
    }
    return token;
}

bool TokensMatch(std::string_view given, std::string_view expected) {
    if (given.size() != expected.size()) return false;
    // Differing bits pile up over the full length with no early exit; only a difference in length
    // returns sooner.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

}  // namespace adlib_tool
