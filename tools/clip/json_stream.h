// JSON written as its parts are ready, laid out as nlohmann's dump(2)
// lays out the whole document, so a voice of thousands of items never
// holds one big tree and its output reads as before.
#ifndef ADLIB_TOOLS_CLIP_JSON_STREAM_H
#define ADLIB_TOOLS_CLIP_JSON_STREAM_H

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace adlib_tool {

// One object, written member by member; a member may be an array whose
// elements come one at a time. Closed by close(), which the destructor
// does not do: an object left open was cut short on purpose.
class JsonObjectStream {
public:
    explicit JsonObjectStream(std::ostream& out) : out_(out) {}

    void member(const std::string& key, const nlohmann::ordered_json& value);
    void beginArray(const std::string& key);
    void element(const nlohmann::ordered_json& value);
    void endArray();
    void close();

private:
    void key(const std::string& name);

    std::ostream& out_;
    bool anyMember_ = false;
    bool anyElement_ = false;
};

}  // namespace adlib_tool

#endif
