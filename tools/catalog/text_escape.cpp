/*
 * Shows bytes as printable ASCII and reads them back. Both directions ask StartsEscape, so
 * EscapeBytes escapes exactly those backslashes that UnescapeBytes would otherwise take for an
 * escape.
 */
#include "catalog/text_escape.h"

namespace adlib_tool {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when text[i] starts "\xNN".
bool StartsEscape(std::string_view text, std::size_t i) {
    // The length test comes first and guards the reads after it; a cut-off "\x4" is no escape.
    return i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
           HexValue(text[i + 3]) >= 0;
}

}  // namespace

std::string EscapeBytes(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte <= 0x7E && !StartsEscape(bytes, i)) {
            shown += static_cast<char>(byte);
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
        }
    }
    return shown;
}

std::string UnescapeBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsEscape(text, i)) {
            bytes += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            // With the loop's own step this passes all four characters. The decoded byte is not
            // examined again, so "\x5Cx41" gives back the four bytes "\x41" and not "A".
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

}  // namespace adlib_tool
