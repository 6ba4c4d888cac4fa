#include "report/page_text.h"

#include <algorithm>

namespace adlib_tool {

std::string Base64(std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* to = &out[0];
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3, to += 4) {
        const unsigned triple = (unsigned{in[i]} << 16) | (unsigned{in[i + 1]} << 8) | in[i + 2];
        to[0] = kAlphabet[(triple >> 18) & 63];
        to[1] = kAlphabet[(triple >> 12) & 63];
        to[2] = kAlphabet[(triple >> 6) & 63];
        to[3] = kAlphabet[triple & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned triple = (unsigned{in[i]} << 16) | (two ? unsigned{in[i + 1]} << 8 : 0u);
        to[0] = kAlphabet[(triple >> 18) & 63];
        to[1] = kAlphabet[(triple >> 12) & 63];
        if (two) to[2] = kAlphabet[(triple >> 6) & 63];
    }
    return out;
}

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

std::string ValidUtf8(const std::string& text) {
    const std::string dumped =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(dumped).get<std::string>();
}

std::string PercentEncode(std::string_view segment) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : segment) {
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
