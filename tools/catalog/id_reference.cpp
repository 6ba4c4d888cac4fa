#include "catalog/id_reference.h"

#include "catalog/text_escape.h"

namespace adlib_tool {
namespace {

bool IsKeySpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsPlainDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::int64_t IdKeyOf(const std::string& afterHash) {
    std::size_t at = 0;
    while (at < afterHash.size() && IsKeySpace(static_cast<unsigned char>(afterHash[at]))) ++at;
    bool negative = false;
    if (at < afterHash.size() && (afterHash[at] == '+' || afterHash[at] == '-')) negative = afterHash[at++] == '-';
    std::uint32_t value = 0;
    for (; at < afterHash.size() && IsDigit(static_cast<unsigned char>(afterHash[at])); ++at)
        value = value * 10u + static_cast<std::uint32_t>(afterHash[at] - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::optional<std::string> LenientIdNote(const std::string& reference) {
    if (reference.empty() || reference[0] != '#') return std::nullopt;
    const std::string afterHash = reference.substr(1);
    if (IsPlainDigits(afterHash)) return std::nullopt;
    const std::int64_t key = IdKeyOf(afterHash);
    const std::string read = "the library reads \"" + EscapeBytes(reference) + "\" as ";
    if (key < 0 || key > 65535) return read + "the id " + std::to_string(key) + ", which no item can have (0 to 65535)";
    return read + "#" + std::to_string(key) +
           " (it skips leading white space, takes one sign, and stops at the first byte that is no digit)";
}

}  // namespace adlib_tool
