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
void WriteRecording(ScriptObjectWriter& item, const ReportAudio& audio, const std::filesystem::path& source,
                    bool embedSources) {
    if (audio.mode() == AudioMode::Link) {
        item.member("sourceAudio", FileUrl(source));
    } else if (audio.mode() == AudioMode::Embed && embedSources) {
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

}  // namespace

void WriteItemBlocks(std::ostream& out, const MeasuredVoice& measured, const ReportAudio& audio,
                     const RecordingFiles& recordings, const ItemBlockOptions& options) {
    const std::vector<ClipFacts>& facts = measured.facts;
    const auto embedsClip = [&](std::size_t index) {
        return audio.hasSource(index) && audio.mode() == AudioMode::Embed;
    };
    std::uint64_t unflushed = 0;
    constexpr std::size_t kBatch = 1024;
    std::vector<std::string> plots;
    for (std::size_t first = 0; first < facts.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, facts.size() - first);
        // A page that holds the clip draws its plots from the PCM; one
        // without gets the compact envelope and spectrogram thumbnail, and
        // the clip's link. Made on every core, a batch at a time.
        plots.assign(count, std::string());
        ForEachInParallel(count, [&](std::size_t i) {
            const std::size_t index = first + i;
            if (!facts[index].measured || embedsClip(index)) return;
            Json json = DetailJson(facts[index].detail);
            if (audio.hasSource(index)) json["audio"] = audio.link(index);
            plots[i] = JsonForScript(json);
        });
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t index = first + i;
            if (unflushed >= options.writebackBytes) {
                if (options.startWriteback) options.startWriteback();
                unflushed = 0;
            }
            unflushed += facts[index].embedded.size() + plots[i].size();
            const ClipFacts& fact = facts[index];
            if (!fact.measured) continue;
            out << "<script type=\"application/json\" id=\"adlib-item-" << index << "\">";
            ScriptObjectWriter item(out);
            if (embedsClip(index))
                item.asciiMember("audio", [&](std::ostream& to) { to << fact.embedded; });
            else
                item.members(plots[i]);
            if (const auto& source = recordings[index]) WriteRecording(item, audio, *source, options.embedSources);
            item.close();
            out << "</script>\n";
        }
    }
}

}  // namespace adlib_tool
