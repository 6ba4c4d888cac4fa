#include "report/report_items.h"

#include <algorithm>
#include <fstream>
#include <sstream>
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

// The detail view's plots as the page reads them.
Json DetailJson(const DetailPlots& plots) {
    return {{"envelope", plots.envelope},
            {"cells", plots.cells},
            {"columns", plots.columns},
            {"frames", plots.frames},
            {"rows", plots.rows},
            {"secondsPerFrame", plots.secondsPerFrame},
            {"floorDb", kSpectrogramFloorDb}};
}

// The recording beside the clip: linked, or embedded when asked.
void WriteRecording(ScriptObjectWriter& item, AudioMode mode, const std::filesystem::path& source,
                    bool embedSources) {
    if (mode == AudioMode::Link) {
        item.member("sourceAudio", FileUrl(source));
    } else if (mode == AudioMode::Embed && embedSources) {
        // Only a recording goes into the page: a file libsndfile opens.
        std::ifstream in(source, std::ios::binary);
        if (in && IsRecording(source)) {
            item.asciiMember("sourceAudio", [&](std::ostream& to) { WriteSourceDataUri(to, in, source); });
        } else {
            item.member("sourceAudio", "");
            item.member("sourceMissing", true);
        }
    }
}

void OpenBlock(std::ostream& out, std::size_t index) {
    out << "<script type=\"application/json\" id=\"adlib-item-" << index << "\">";
}

constexpr std::string_view kCloseBlock = "</script>\n";

}  // namespace

std::string PlotsBlock(std::size_t index, const DetailPlots& plots, const std::string& audioLink,
                       const std::optional<std::filesystem::path>& recording) {
    Json json = DetailJson(plots);
    if (!audioLink.empty()) json["audio"] = audioLink;
    std::ostringstream out;
    OpenBlock(out, index);
    ScriptObjectWriter item(out);
    item.members(JsonForScript(json));
    if (recording && !audioLink.empty()) WriteRecording(item, AudioMode::Link, *recording, false);
    item.close();
    out << kCloseBlock;
    return std::move(out).str();
}

void WriteItemBlocks(std::ostream& out, const MeasuredVoice& measured, const ReportAudio& audio,
                     const RecordingFiles& recordings, const ItemBlockOptions& options) {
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
        if (const auto& source = recordings[index]) WriteRecording(item, audio.mode(), *source, options.embedSources);
        item.close();
        out << kCloseBlock;
    }
}

}  // namespace adlib_tool
