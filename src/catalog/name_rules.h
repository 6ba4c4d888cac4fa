// Byte-string rules shared by the catalogue lookups and reference
// resolution; none of them depends on the process's locale.
#ifndef ADLIB_CATALOG_NAME_RULES_H
#define ADLIB_CATALOG_NAME_RULES_H

#include <cstddef>
#include <cstdint>

namespace adlib {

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
bool NameMatchesField(const char* name, const char* field, std::size_t fieldSize);

// The key of a "#" reference: optional leading white space (tab, line
// feed, vertical tab, form feed, carriage return, blank), one optional
// sign, then decimal digits accumulated modulo 2^32. No digit gives 0.
std::int32_t ParseDecimalKey(const char* text);

// True for a name that is used as a path unchanged: two leading
// backslashes, or an ASCII letter followed by a colon.
bool IsAbsoluteName(const char* name);

}  // namespace adlib

#endif
