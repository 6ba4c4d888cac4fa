// Byte-string rules shared by the catalogue lookups and reference
// resolution; none of them depends on the process's locale. Header-only:
// the tool reads names and "#" references by these very functions, so
// that what it shows is what the library does.
#ifndef ADLIB_RULES_NAME_RULES_H
#define ADLIB_RULES_NAME_RULES_H

#include <cstddef>
#include <cstdint>

namespace adlib {

inline bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Folds the case of the 26 ASCII capitals and of nothing else.
inline unsigned char FoldAsciiCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The other-case form of an ASCII letter; any other byte is its own.
inline unsigned char CasePartner(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    return c;
}

// True when `name` equals the NUL-terminated string in the fixed field
// `field` of `fieldSize` bytes, folding only the case of ASCII letters.
// A field without a NUL equals nothing.
inline bool NameMatchesField(const char* name, const char* field, std::size_t fieldSize) {
    for (std::size_t i = 0; i < fieldSize; ++i) {
        const auto a = static_cast<unsigned char>(name[i]);
        const auto b = static_cast<unsigned char>(field[i]);
        if (FoldAsciiCase(a) != FoldAsciiCase(b)) return false;
        if (a == '\0') return true;
    }
    return false;  // the field holds no NUL: not a valid name
}

// The white space a "#" key may start with: tab, line feed, vertical tab,
// form feed, carriage return, blank.
inline bool IsKeySpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The key of a "#" reference: optional leading white space, one optional
// sign, then decimal digits accumulated modulo 2^32. No digit gives 0.
inline std::int32_t ParseDecimalKey(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (IsKeySpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

}  // namespace adlib

#endif
