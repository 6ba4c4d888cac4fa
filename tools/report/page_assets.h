// The report page's files (tools/report/page/), built into the tool.
#ifndef ADLIB_TOOLS_REPORT_PAGE_ASSETS_H
#define ADLIB_TOOLS_REPORT_PAGE_ASSETS_H

#include <string_view>

namespace adlib_tool {

std::string_view PageHtml();    // page/report.html, with markers for the rest
std::string_view PageCss();     // page/report.css
std::string_view PageScript();  // page/*.js, joined in the order CMakeLists.txt gives

}  // namespace adlib_tool

#endif
