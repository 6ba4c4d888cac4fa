// How the library reads the id of a '#' reference (by its own function,
// rules/name_rules.h), so that the tool can point out a reference that is
// not plain digits: "#7x", "# 7" and "#+7" all reach item 7, which a typing
// slip should not do silently.
#ifndef ADLIB_TOOLS_CATALOG_ID_REFERENCE_H
#define ADLIB_TOOLS_CATALOG_ID_REFERENCE_H

#include <cstdint>
#include <optional>
#include <string>

namespace adlib_tool {

// The key the library looks up for the text after '#': leading white space
// (tab, line feed, vertical tab, form feed, carriage return, blank), one
// optional sign, then the decimal digits up to the first other byte, in 32
// bits. No digit gives 0.
std::int64_t IdKeyOf(const std::string& afterHash);

// For a '#' reference whose id is not plain decimal digits, a note that
// says which id the library reads; nothing for any other reference.
std::optional<std::string> LenientIdNote(const std::string& reference);

}  // namespace adlib_tool

#endif
