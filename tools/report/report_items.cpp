#include "report/report_items.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "media/recording_reader.h"
#include "report/page_text.h"

namespace adlib_tool {
namespace {

// A file URL of an absolute path, each part percent-encoded.
std::string FileUrl(const std::filesystem::path& path) {
    std::string url = "file://";
    for (const auto& part : std::filesystem::absolute(path).lexically_normal().relative_path()) {
        url += '/';
        url += PercentEncode(part.string());
    }
    return url;
}

const char* SourceMime(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".flac") return "audio/flac";
    if (extension == ".mp3") return "audio/mpeg";
    if (extension == ".ogg" || extension == ".oga") return "audio/ogg";
    return "audio/wav";
}

bool IsRecording(const std::filesystem::path& file) {
    try {
        RecordingReader reader(file.string());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Writes the recording as a data: URI, in base64 pieces.
void WriteSourceDataUri(std::ostream& out, std::ifstream& in, const std::filesystem::path& file) {
    out << "data:" << SourceMime(file) << ";base64,";
    std::string piece(3 * 16384, '\0');
    while (in) {
        in.read(&piece[0], static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0) out << Base64(std::string_view(piece.data(), got));
    }
}

// Writes one JSON object to the page a few members at a time, keys and
// values dumped by nlohmann-json (as JsonForScript writes them), except
// the audio's data: URIs: megabytes of base64, ASCII that neither JSON nor
// the script element would escape, which go to the page as they are.
// Through the serializer they would double the time of a report that
// embeds its audio.
class ScriptObjectWriter {
public:
    explicit ScriptObjectWriter(std::ostream& out) : out_(out) {}

    // The members of `objectText`, JsonForScript's text of an object.
    void members(std::string_view objectText) {
        if (objectText.size() <= 2) return;  // "{}"
        out_ << (opened_ ? ',' : '{');
        out_.write(objectText.data() + 1, static_cast<std::streamsize>(objectText.size() - 2));
        opened_ = true;
    }
    void member(const std::string& key, const Json& value) { members(JsonForScript(Json::object({{key, value}}))); }
    // A string that `write` puts out: ASCII that needs no escaping.
    void asciiMember(const std::string& key, const std::function<void(std::ostream&)>& write) {
        out_ << (opened_ ? ',' : '{') << JsonForScript(key) << ":\"";
        write(out_);
        out_ << '"';
        opened_ = true;
    }
    void close() { out_ << (opened_ ? "}" : "{}"); }

private:
    std::ostream& out_;
    bool opened_ = false;
};

// The recording beside an embedded clip, embedded too: only a recording
// goes into the page (a file libsndfile opens).
void WriteEmbeddedRecording(ScriptObjectWriter& item, const std::filesystem::path& source) {
    std::ifstream in(source, std::ios::binary);
    if (in && IsRecording(source)) {
        item.asciiMember("sourceAudio", [&](std::ostream& to) { WriteSourceDataUri(to, in, source); });
    } else {
        item.member("sourceAudio", "");
        item.member("sourceMissing", true);
    }
}

void OpenBlock(std::ostream& out, std::size_t index) {
    out << "<script type=\"application/json\" id=\"adlib-item-" << index << "\">";
}

constexpr std::string_view kCloseBlock = "</script>\n";

}  // namespace

std::string PlotsBlock(std::size_t index, const DetailPlots& plots, const std::string& audioLink,
                       const std::optional<std::filesystem::path>& recording) {
    // The members as JsonForScript writes the detail view's object, put
    // together here: every block of a page is one of these, made on the
    // workers while the clips are measured. The base64 texts are ASCII
    // that needs no escaping; every other value goes through the
    // serializer as it would inside the object.
    static const std::string floorDb = JsonForScript(kSpectrogramFloorDb);
    std::string block;
    block.reserve(plots.envelope.size() + plots.cells.size() + audioLink.size() + 256);
    block += "<script type=\"application/json\" id=\"adlib-item-";
    block += std::to_string(index);
    block += "\">{\"envelope\":\"";
    block += plots.envelope;
    block += "\",\"cells\":\"";
    block += plots.cells;
    block += "\",\"columns\":";
    block += std::to_string(plots.columns);
    block += ",\"frames\":";
    block += std::to_string(plots.frames);
    block += ",\"rows\":";
    block += std::to_string(plots.rows);
    block += ",\"secondsPerFrame\":";
    block += JsonForScript(plots.secondsPerFrame);
    block += ",\"floorDb\":";
    block += floorDb;
    if (!audioLink.empty()) {
        block += ",\"audio\":";
        block += JsonForScript(audioLink);
        if (recording) {
            block += ",\"sourceAudio\":";
            block += JsonForScript(FileUrl(*recording));
        }
    }
    block += '}';
    block += kCloseBlock;
    return block;
}

void WriteItemBlocks(std::ostream& out, const MeasuredVoice& measured, const RecordingFiles& recordings,
                     const ItemBlockOptions& options) {
    std::uint64_t unflushed = 0;
    for (std::size_t index = 0; index < measured.facts.size(); ++index) {
        const ClipFacts& fact = measured.facts[index];
        if (unflushed >= options.writebackBytes) {
            if (options.startWriteback) options.startWriteback();
            unflushed = 0;
        }
        unflushed += fact.embedded.size();
        if (!fact.measured) continue;
        OpenBlock(out, index);
        ScriptObjectWriter item(out);
        item.asciiMember("audio", [&](std::ostream& to) { to << fact.embedded; });
        if (const auto& source = recordings[index]; source && options.embedSources)
            WriteEmbeddedRecording(item, *source);
        item.close();
        out << kCloseBlock;
    }
}

}  // namespace adlib_tool
