// The studio page's files (tools/studio/page/), built into the tool.
#ifndef ADLIB_TOOLS_STUDIO_STUDIO_PAGE_ASSETS_H
#define ADLIB_TOOLS_STUDIO_STUDIO_PAGE_ASSETS_H

#include <string_view>

namespace adlib_tool {

std::string_view StudioHtml();     // page/studio.html, with a marker for the token
std::string_view StudioCss();      // page/studio.css
std::string_view StudioScript();   // page/studio.js
std::string_view StudioWorklet();  // page/capture_worklet.js, the AudioWorklet that hands over raw PCM

}  // namespace adlib_tool

#endif
