/*
 * Words a note for a '#' reference whose id is not written as plain digits. LenientIdNote passes
 * over plain digits and sends other text through IdKeyOf, which uses the library's own parser, so
 * the note names the id that a lookup would use.
 */
#include "catalog/id_reference.h"

#include "catalog/text_escape.h"
#include "rules/limits.h"
#include "rules/name_rules.h"

namespace adlib_tool {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsPlainDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// A NUL inside the text ends the reading, as it ends the library's.
std::int64_t IdKeyOf(const std::string& afterHash) { return adlib::ParseDecimalKey(afterHash.c_str()); }

std::optional<std::string> LenientIdNote(const std::string& reference) {
    if (reference.empty() || reference[0] != '#') return std::nullopt;
    const std::string afterHash = reference.substr(1);
    // A bare "#" is noted too, since IsPlainDigits refuses empty text; its key is 0.
    if (IsPlainDigits(afterHash)) return std::nullopt;
    const std::int64_t key = IdKeyOf(afterHash);
    const std::string read = "the library reads \"" + EscapeBytes(reference) + "\" as ";
    // "#-5" has the key -5 and ends here.
    if (key < 0 || key > adlib::kMaxItemId)
        return read + "the id " + std::to_string(key) + ", which no item can have (0 to " +
               std::to_string(adlib::kMaxItemId) + ")";
    return read + "#" + std::to_string(key) +
           " (it skips leading white space, takes one sign, and stops at the first byte that is no digit)";
}

}  // namespace adlib_tool
