// The studio's prompts: the manifest's lines, each with the words it
// says (text=), in manifest order; a review's re-record list
// (VOICE-rerecord.tsv, as the report page exports it) puts the lines it
// marks "rerecord" first, in its order, with the reviewer's note.
#ifndef ADLIB_TOOLS_STUDIO_PROMPT_LIST_H
#define ADLIB_TOOLS_STUDIO_PROMPT_LIST_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/result.h"
#include "catalog/catalog_listing.h"

namespace adlib_tool {

struct Prompt {
    std::size_t line = 0;  // in the manifest, counted from 1
    std::size_t item = 0;  // its place among the manifest's items
    AudioItemRecord record{};
    std::string name;      // the bytes
    std::string stem;      // of its takes (take_files.h)
    std::string text;      // what it says; empty when the line has no text=
    std::string source;    // the line's recording, as the manifest names it (unescaped)
    LineSettings settings;
    bool rerecord = false;    // named by the re-record list
    std::string note;         // the reviewer's, as the list shows it
    std::string reviewFlags;  // the flags the review saw, as the list shows them
};

struct PromptList {
    std::vector<Prompt> prompts;
    Warnings warnings;  // rows of the re-record list that name no line
};

// `rerecordTsv` is the list's text, when one was given. The listing must
// be free of errors (the caller reports those).
PromptList ListPrompts(const Listing& manifest, const std::optional<std::string>& rerecordTsv);

}  // namespace adlib_tool

#endif
