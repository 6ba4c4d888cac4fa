// The studio's secret: a random token that every request must carry, so
// that no other local user and no other page in the browser can reach the
// takes or the voice.
#ifndef ADLIB_TOOLS_STUDIO_STUDIO_TOKEN_H
#define ADLIB_TOOLS_STUDIO_STUDIO_TOKEN_H

#include <string>
#include <string_view>

namespace adlib_tool {

constexpr std::size_t kTokenBytes = 32;  // 256 bits from the system's random source

// 64 lowercase hex digits from getrandom (or /dev/urandom). Throws
// std::runtime_error when the system gives no randomness.
std::string NewStudioToken();

// Compares in time that does not depend on where the two first differ.
bool TokensMatch(std::string_view given, std::string_view expected);

}  // namespace adlib_tool

#endif
