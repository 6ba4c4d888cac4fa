// Catalogue strings are bytes in no particular character set. The tool
// shows them as ASCII: bytes outside 0x20..0x7E become \xNN (two capital
// hex digits). A backslash stays as it is (file names are full of them),
// except where "x" and two hex digits follow it: that one is shown as
// \x5C, so that every shown string reads back to exactly its bytes.
#ifndef ADLIB_TOOLS_CATALOG_TEXT_ESCAPE_H
#define ADLIB_TOOLS_CATALOG_TEXT_ESCAPE_H

#include <optional>
#include <string>
#include <string_view>

namespace adlib_tool {

std::string EscapeBytes(std::string_view bytes);

// The bytes that `text` shows; \xNN with hex digits of either case is one
// byte, any other backslash is itself. Raw bytes pass through unchanged
// (the caller decides which it accepts).
std::string UnescapeBytes(std::string_view text);

}  // namespace adlib_tool

#endif
