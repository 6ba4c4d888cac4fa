#include "report/voice_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

#include "catalog/text_escape.h"
#include "clip/clip_flags.h"
#include "clip/findings_json.h"
#include "clip/voice_findings.h"
#include "media/loudness_meter.h"
#include "report/page_assets.h"
#include "report/page_text.h"
#include "report/spectrogram.h"
#include "report/waveform_envelope.h"

namespace adlib_tool {
namespace {

constexpr std::size_t kThumbnailColumns = 100;
constexpr std::size_t kDetailColumns = 800;
constexpr std::size_t kSpectrogramRows = 128;
constexpr std::size_t kSpectrogramMaxFrames = 600;

// What the report measured of one accepted clip.
struct ClipFacts {
    ClipMeasures measures;
    double lufs = 0;      // -inf: silent or under 400 ms
    double truePeak = 0;  // dBTP
    std::string thumbnail;
    std::string envelope;
    Spectrogram spectrogram;
};

Json Number(double value) {
    if (!std::isfinite(value)) return nullptr;
    return std::round(value * 100) / 100;
}

std::string Fixed(double value, int decimals) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

std::optional<LevelFlag> LoudnessFlag(double lufs, double median) {
    if (!std::isfinite(lufs) || std::fabs(lufs - median) <= kLoudnessSpreadLu) return std::nullopt;
    const double off = lufs - median;
    return LevelFlag{"loudness", Fixed(lufs, 1) + " LUFS, " + Fixed(std::fabs(off), 1) + " LU " +
                                     (off < 0 ? "below" : "above") + " the voice's median of " + Fixed(median, 1) +
                                     " LUFS (more than " + Fixed(kLoudnessSpreadLu, 0) + " LU)"};
}

// The title as the page shows it: UTF-8 (invalid bytes replaced).
std::string TitleText(const ReportOptions& options) {
    if (options.title) return ValidUtf8(*options.title);
    return "Voice report: " + EscapeBytes(options.directory);
}

class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::string& target) : target_(target) {
        temporary_ = target_;
        temporary_ += ".partial";
        out_.open(temporary_, std::ios::binary | std::ios::trunc);
        if (!out_) throw ReportError("cannot write " + EscapeBytes(temporary_.string()));
    }
    ~TemporaryOutput() {
        if (!committed_) {
            out_.close();
            std::error_code ignored;
            std::filesystem::remove(temporary_, ignored);
        }
    }
    std::ofstream& stream() { return out_; }
    void commit() {
        out_.close();
        if (!out_) throw ReportError("cannot write " + EscapeBytes(temporary_.string()));
        std::error_code error;
        std::filesystem::rename(temporary_, target_, error);
        if (error) throw ReportError("cannot rename the report into place: " + error.message());
        committed_ = true;
    }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::ofstream out_;
    bool committed_ = false;
};

// The page template holds markers where the tool puts its parts.
void WritePage(std::ostream& out, const std::string& title, const std::string& data,
               const std::function<void(std::ostream&)>& writeItemBlocks) {
    std::string_view html = PageHtml();
    const auto put = [&](std::string_view marker, const std::function<void()>& part) {
        const std::size_t at = html.find(marker);
        if (at == std::string_view::npos) throw ReportError("the page template lacks " + std::string(marker));
        out << html.substr(0, at);
        part();
        html.remove_prefix(at + marker.size());
    };
    put("<!--adlib:title-->", [&] { out << HtmlEscape(title); });
    put("/*adlib:style*/", [&] { out << PageCss(); });
    put("<!--adlib:data-->", [&] {
        out << "<script type=\"application/json\" id=\"adlib-report\">" << data << "</script>\n";
        writeItemBlocks(out);
    });
    put("/*adlib:script*/", [&] { out << PageScript(); });
    out << html;
}

}  // namespace

ReportCounts WriteVoiceReport(const ReportOptions& options, const std::vector<AudioItemRecord>& records) {
    const std::filesystem::path output(options.output);
    std::filesystem::path audioFolder = output;
    audioFolder.replace_extension();
    audioFolder += "-audio";
    ReportAudio audio(options.audio, options.embedLimitBytes, audioFolder,
                      PercentEncode(audioFolder.filename().string()));

    std::map<std::size_t, ClipFacts> facts;
    SpectrogramMaker spectrograms(kSpectrogramRows, kSpectrogramMaxFrames);
    const auto measure = [&](const ItemFindings& item, const adlib::Clip& clip) {
        if (item.failed()) return;
        ClipFacts& fact = facts[item.index];
        const adlib::Samples samples = clip.samples();
        fact.measures = MeasureClip(samples);
        LoudnessMeter meter(16000);
        meter.Add(samples.data, samples.size);
        fact.lufs = meter.IntegratedLufs();
        fact.truePeak = meter.TruePeakDb();
        fact.thumbnail = MinMaxEnvelope(samples, kThumbnailColumns);
        fact.envelope = MinMaxEnvelope(samples, kDetailColumns);
        fact.spectrogram = spectrograms.make(samples);
        audio.add(item.index, clip.bytes());
    };
    VoiceFindings voice;
    try {
        voice = FindVoiceFindings(options.directory, records, measure);
    } catch (const std::runtime_error& error) {
        throw ReportError(error.what());
    }

    std::vector<double> loudness;
    for (const auto& [index, fact] : facts)
        if (std::isfinite(fact.lufs)) loudness.push_back(fact.lufs);
    std::sort(loudness.begin(), loudness.end());
    const double median = Quantile(loudness, 0.5);

    ReportCounts counts;
    counts.items = voice.items.size();
    counts.audio = audio.description();
    Json items = Json::array();
    std::map<std::string, std::size_t> formats;
    std::map<std::string, std::size_t> flagCounts;
    double totalSeconds = 0;
    std::size_t ungated = 0;
    for (const ItemFindings& item : voice.items) {
        const auto found = facts.find(item.index);
        std::vector<LevelFlag> flags;
        if (found != facts.end()) {
            flags = LevelFlags(found->second.measures);
            if (const auto flag = LoudnessFlag(found->second.lufs, median)) flags.push_back(*flag);
        }
        Json json = ItemJson(item, flags);
        const std::string status = json["status"];
        if (status == "ok") ++counts.ok;
        if (status == "warning") ++counts.warning;
        if (status == "failed") ++counts.failed;
        for (const LevelFlag& flag : flags) ++flagCounts[flag.kind];
        if (found == facts.end()) {
            ++formats["refused"];
        } else {
            const ClipFacts& fact = found->second;
            ++formats[json["format"].get<std::string>()];
            totalSeconds += item.pcmLength / 32000.0;
            if (!std::isfinite(fact.lufs) && fact.measures.durationMs < 400) ++ungated;
            json["duration"] = item.pcmLength / 32000.0;
            json["peak"] = Number(fact.measures.levels.peakDbfs);
            json["rms"] = Number(fact.measures.levels.rmsDbfs);
            json["lufs"] = Number(fact.lufs);
            json["lead"] = std::round(fact.measures.levels.leadingSilenceMs);
            json["trail"] = std::round(fact.measures.levels.trailingSilenceMs);
            json["thumb"] = Base64(fact.thumbnail);
        }
        items.push_back(std::move(json));
    }

    Json summary;
    summary["items"] = counts.items;
    summary["ok"] = counts.ok;
    summary["warning"] = counts.warning;
    summary["failed"] = counts.failed;
    summary["checkWarnings"] = voice.warnings;
    summary["duration"] = totalSeconds;
    Json formatList = Json::array();
    for (const auto& [name, count] : formats) formatList.push_back({{"name", name}, {"count", count}});
    summary["formats"] = std::move(formatList);
    Json flagList = Json::object();
    for (const auto& [kind, count] : flagCounts) flagList[kind] = count;
    summary["flags"] = std::move(flagList);
    if (loudness.empty()) {
        summary["loudness"] = nullptr;
    } else {
        summary["loudness"] = {{"measured", loudness.size()},
                               {"ungated", ungated},
                               {"median", Number(median)},
                               {"q1", Number(Quantile(loudness, 0.25))},
                               {"q3", Number(Quantile(loudness, 0.75))},
                               {"min", Number(loudness.front())},
                               {"max", Number(loudness.back())}};
    }
    const char* modeNames[] = {"embed", "link", "none"};
    Json data;
    data["title"] = TitleText(options);
    data["folder"] = EscapeBytes(options.directory);
    data["audio"] = {{"mode", modeNames[static_cast<int>(audio.mode())]}, {"text", audio.description()}};
    data["thresholds"] = {{"silenceMs", kLongSilenceMs}, {"shortMs", kShortClipMs}, {"loudnessLu", kLoudnessSpreadLu}};
    data["summary"] = std::move(summary);
    data["items"] = std::move(items);

    // Each item's detail goes in its own element, parsed only when opened.
    const auto writeItemBlocks = [&](std::ostream& out) {
        for (const auto& [index, fact] : facts) {
            Json detail;
            detail["columns"] = fact.envelope.size() / 2;
            detail["envelope"] = Base64(fact.envelope);
            detail["truePeak"] = Number(fact.truePeak);
            detail["spectrogram"] = {{"frames", fact.spectrogram.frames},
                                     {"rows", fact.spectrogram.rows},
                                     {"secondsPerFrame", fact.spectrogram.secondsPerFrame},
                                     {"floorDb", kSpectrogramFloorDb},
                                     {"cells", Base64(fact.spectrogram.cells)}};
            if (const auto source = audio.source(index)) detail["audio"] = *source;
            out << "<script type=\"application/json\" id=\"adlib-item-" << index << "\">" << JsonForScript(detail)
                << "</script>\n";
        }
    };
    const std::string title = TitleText(options);
    TemporaryOutput file(options.output);
    WritePage(file.stream(), title, JsonForScript(data), writeItemBlocks);
    file.commit();
    return counts;
}

}  // namespace adlib_tool
