/*
 * Encodes bytes and text for places with a syntax of their own: base64, HTML markup, JSON inside a
 * script element and a URL path segment. The functions keep no state between calls. Both base64
 * directions use one alphabet, and Base64 is AppendBase64 into an empty string. The escapers work
 * byte by byte, and HtmlEscape passes multi-byte UTF-8 through unchanged.
 */
#include "report/page_text.h"

#include <algorithm>

namespace adlib_tool {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void AppendBase64(std::string& out, std::string_view bytes) {
    const std::size_t at = out.size();
    // Sizes the output at once and fills it with '=', so the tail overwrites only the digits it
    // has. bytes must not view out, whose storage may move here.
    out.resize(at + (bytes.size() + 2) / 3 * 4, '=');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* to = &out[at];
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3, to += 4) {
        const unsigned triple = (unsigned{in[i]} << 16) | (unsigned{in[i + 1]} << 8) | in[i + 2];
        to[0] = kBase64Alphabet[(triple >> 18) & 63];
        to[1] = kBase64Alphabet[(triple >> 12) & 63];
        to[2] = kBase64Alphabet[(triple >> 6) & 63];
        to[3] = kBase64Alphabet[triple & 63];
    }
    // One or two bytes remain: a single byte 77 gives the digits 19 and 16, so TQ==.
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned triple = (unsigned{in[i]} << 16) | (two ? unsigned{in[i + 1]} << 8 : 0u);
        to[0] = kBase64Alphabet[(triple >> 18) & 63];
        to[1] = kBase64Alphabet[(triple >> 12) & 63];
        if (two) to[2] = kBase64Alphabet[(triple >> 6) & 63];
    }
}

std::string Base64(std::string_view bytes) {
    std::string out;
    AppendBase64(out, bytes);
    return out;
}

std::string DecodeBase64(std::string_view text) {
    signed char values[256];
    std::fill(std::begin(values), std::end(values), static_cast<signed char>(-1));
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0) break;
        // TQ== gives 19 and 16: twelve bits, of which the upper eight are 77, and the four left
        // over are dropped at the padding. At most six bits carry over, so the 24-bit mask loses
        // none still needed.
        buffer = ((buffer << 6) | static_cast<unsigned>(value)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return bytes;
}

// Each input byte is looked at once, so the & of an inserted reference is not escaped again.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string JsonForScript(const nlohmann::ordered_json& json) {
    std::string dumped = json.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
    if (std::none_of(dumped.begin(), dumped.end(), [](char c) { return c == '<' || c == '>' || c == '&'; }))
        return dumped;
    std::string out;
    out.reserve(dumped.size());
    for (char c : dumped) {
        switch (c) {
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out += c;
        }
    }
    return out;
}

// A round trip through JSON does the replacing: dump substitutes the invalid sequences, and parse
// undoes the quoting and escapes.
std::string ValidUtf8(const std::string& text) {
    const std::string dumped =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(dumped).get<std::string>();
}

std::string PercentEncode(std::string_view segment) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : segment) {
        // Unsigned, since a negative char would give a negative index into kHex; the byte 0xC3
        // becomes %C3.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

}  // namespace adlib_tool
