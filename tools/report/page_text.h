// Putting text into the report's HTML safely: base64 for binary data, HTML
// escaping for text in markup, and JSON that cannot end the
// <script type="application/json"> element it sits in.
#ifndef ADLIB_TOOLS_REPORT_PAGE_TEXT_H
#define ADLIB_TOOLS_REPORT_PAGE_TEXT_H

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace adlib_tool {

std::string Base64(std::string_view bytes);
// Appends the base64 of `bytes`: pieces appended in turn are one base64
// text while every piece but the last is a multiple of 3 bytes.
void AppendBase64(std::string& out, std::string_view bytes);
// The bytes of base64 text (stopping at the first byte that is not of
// the alphabet: padding or the end).
std::string DecodeBase64(std::string_view text);

// & < > " ' as character references.
std::string HtmlEscape(std::string_view text);

// The JSON as ASCII with every <, > and & written as \u003c, \u003e,
// \u0026 (they can occur only inside strings), so "</script>" or "<!--"
// never appears; U+2028 and U+2029 are escaped too. Invalid UTF-8 in a
// string becomes U+FFFD rather than failing.
std::string JsonForScript(const nlohmann::ordered_json& json);

// Text as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

// A relative URL path segment: every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(std::string_view segment);

}  // namespace adlib_tool

#endif
