/*
 * Writes one JSON object piece by piece: key() puts the separator and the name, WriteNested the
 * value, and two flags remember whether a comma is due. The caller keeps the order: beginArray,
 * its elements, endArray, and close last.
 */
#include "clip/json_stream.h"

namespace adlib_tool {
namespace {

// dump(2) of a value nested `depth` levels deep: every line after the
// first indented by that many levels more.
void WriteNested(std::ostream& out, const nlohmann::ordered_json& value, int depth) {
    const std::string text = value.dump(2);
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    std::size_t from = 0;
    // dump escapes newlines inside strings, so each '\n' found is layout and indenting after it
    // changes no value.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        out.write(text.data() + from, static_cast<std::streamsize>(at + 1 - from));
        out << indent;
        from = at + 1;
    }
    out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
}

}  // namespace

void JsonObjectStream::key(const std::string& name) {
    out_ << (anyMember_ ? ",\n  " : "{\n  ") << nlohmann::ordered_json(name).dump() << ": ";
    anyMember_ = true;
}

void JsonObjectStream::member(const std::string& name, const nlohmann::ordered_json& value) {
    key(name);
    WriteNested(out_, value, 1);
}

void JsonObjectStream::beginArray(const std::string& name) {
    key(name);
    out_ << "[";
    // Forgets the previous array, or this one's first element would start with a comma.
    anyElement_ = false;
}

void JsonObjectStream::element(const nlohmann::ordered_json& value) {
    out_ << (anyElement_ ? ",\n    " : "\n    ");
    anyElement_ = true;
    WriteNested(out_, value, 2);
}

void JsonObjectStream::endArray() { out_ << (anyElement_ ? "\n  ]" : "]"); }

void JsonObjectStream::close() { out_ << (anyMember_ ? "\n}\n" : "{}\n"); }

}  // namespace adlib_tool
