/*
 * Turns the manifest's items into prompts and, when a re-record list is given, reorders them. Each
 * prompt is first built in manifest order. Rows marked "rerecord" then pull their prompts to the
 * front in list order, and the prompts not pulled follow in manifest order. A row that matches no
 * item becomes a warning, not a failure.
 */
#include "studio/prompt_list.h"

#include <algorithm>
#include <map>

#include "adlib.hpp"
#include "catalog/shadowing.h"
#include "catalog/text_escape.h"
#include "studio/take_files.h"

namespace adlib_tool {
namespace {

// Empty fields are kept, so columns hold their places: "a", tab, tab, "b" gives three fields, and
// an empty line gives one empty field.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

}  // namespace

PromptList ListPrompts(const Listing& manifest, const std::optional<std::string>& rerecordTsv) {
    PromptList list;
    std::vector<Prompt> inOrder;
    for (const ListedItem& item : manifest.items) {
        Prompt prompt;
        prompt.line = item.line;
        // The size before the push is this item's index, so the prompt still knows its manifest
        // place after reordering.
        prompt.item = inOrder.size();
        prompt.record = item.record;
        prompt.name = std::string(adlib::FieldText(item.record.name));
        prompt.stem = TakeStem(prompt.name, item.record.id);
        prompt.text = item.settings.text.value_or("");
        prompt.source = item.source;
        prompt.settings = item.settings;
        inOrder.push_back(prompt);
    }
    if (!rerecordTsv) {
        list.prompts = std::move(inOrder);
        return list;
    }

    std::vector<std::string> lines = Split(*rerecordTsv, '\n');
    // A list with CRLF line ends would otherwise carry the '\r' into its last header name and last
    // column.
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    std::map<std::string, std::size_t> column;
    if (!lines.empty()) {
        const std::vector<std::string> header = Split(lines[0], '\t');
        for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
    }
    // Looks a column up by its header name, so column order is free; an absent column or a short
    // row reads as empty.
    const auto field = [&](const std::vector<std::string>& row, const char* name) -> std::string {
        const auto found = column.find(name);
        return found != column.end() && found->second < row.size() ? row[found->second] : std::string();
    };
    std::vector<bool> taken(inOrder.size(), false);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::vector<std::string> row = Split(lines[i], '\t');
        if (field(row, "mark") != "rerecord") continue;
        const std::string id = field(row, "id");
        const std::string name = UnescapeBytes(field(row, "name"));
        // The id is compared as text, so "07" does not match id 7.
        const auto match = std::find_if(inOrder.begin(), inOrder.end(), [&](const Prompt& prompt) {
            return std::to_string(prompt.record.id) == id && FoldName(prompt.name) == FoldName(name);
        });
        if (match == inOrder.end()) {
            list.warnings.push_back("line " + std::to_string(i + 1) + " of the re-record list names id " + id +
                                    ", name \"" + EscapeBytes(name) + "\", which the manifest has no line for");
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(match - inOrder.begin());
        // A repeated row is dropped: the first one's place, note and flags stand.
        if (taken[at]) continue;
        taken[at] = true;
        Prompt prompt = *match;
        prompt.rerecord = true;
        prompt.note = field(row, "note");
        prompt.reviewFlags = field(row, "flags");
        list.prompts.push_back(prompt);
    }
    for (std::size_t i = 0; i < inOrder.size(); ++i)
        if (!taken[i]) list.prompts.push_back(inOrder[i]);
    return list;
}

}  // namespace adlib_tool
