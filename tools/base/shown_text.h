// What the tool prints on standard error is text a terminal only shows:
// names come from manifests, catalogues and file systems, and a name that
// holds an escape sequence, a carriage return or a newline must not move
// the cursor, clear the screen, set the window's title or forge a line.
// Such bytes are shown as \xNN, as listings show names.
#ifndef ADLIB_TOOLS_BASE_SHOWN_TEXT_H
#define ADLIB_TOOLS_BASE_SHOWN_TEXT_H

#include <string>
#include <string_view>

namespace adlib_tool {

// `text` with every byte that a terminal would act on as \xNN: controls
// other than the newline (tabs too), DEL, the C1 controls (U+0080 to
// U+009F) and bytes that are not part of UTF-8; a newline stays, printable
// ASCII and UTF-8 text (a "μ-law") stay as they are, and so does every
// backslash, so that a name shown already as \xNN is not shown twice.
std::string ShownText(std::string_view text);

// Puts ShownText between std::cerr and standard error for the rest of the
// run: every message, whoever words it, is shown that way.
void ShowStandardErrorAsText();

// The tool's own terminal controls (a progress bar's redraw), written to
// standard error as they are, past ShowStandardErrorAsText.
void WriteTerminalControl(std::string_view sequence);

}  // namespace adlib_tool

#endif
