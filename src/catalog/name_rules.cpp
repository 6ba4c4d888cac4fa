/*
 * Matches names, parses numeric keys and classifies paths on plain bytes; no function keeps state,
 * so calls may come in any order.
 */
#include "catalog/name_rules.h"

namespace adlib {
namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsKeySpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

bool NameMatchesField(const char* name, const char* field, std::size_t fieldSize) {
    for (std::size_t i = 0; i < fieldSize; ++i) {
        const auto a = static_cast<unsigned char>(name[i]);
        const auto b = static_cast<unsigned char>(field[i]);
        // Comparing before the NUL test makes a shorter name fail at its own NUL, so nothing
        // behind that is read.
        if (FoldAsciiCase(a) != FoldAsciiCase(b)) return false;
        if (a == '\0') return true;
    }
    return false;  // the field holds no NUL: not a valid name
}

std::int32_t ParseDecimalKey(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (IsKeySpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    // Unsigned negation wraps instead of overflowing: "-1" gives 0xFFFFFFFF, returned as -1, which
    // no 16-bit record id equals.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

bool IsAbsoluteName(const char* name) {
    const auto first = static_cast<unsigned char>(name[0]);
    // A lone backslash is relative; name[1] is then just the NUL.
    if (first == '\\') return name[1] == '\\';
    if (IsAsciiLetter(first)) return name[1] == ':';
    return false;
}

}  // namespace adlib
