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
#include "report/clip_facts.h"
#include "report/page_assets.h"
#include "report/page_text.h"

namespace adlib_tool {
namespace {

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
    // The page's own files must not end the elements they sit in; a
    // careless edit of them would otherwise break every report.
    const auto holds = [](std::string_view text, std::string_view part) { return text.find(part) != text.npos; };
    if (holds(PageCss(), "</") || holds(PageScript(), "</script") || holds(PageScript(), "<!--"))
        throw ReportError("the page's style or script would end its element early");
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

    // The library loads on this thread (as check does) while the pool
    // measures the clips already loaded.
    MeasurePool pool(records.size());
    const auto spill = [&pool](std::string pcm, std::filesystem::path file) {
        pool.write(std::move(pcm), std::move(file));
    };
    const auto measure = [&](const ItemFindings& item, const adlib::Clip& clip) {
        if (item.failed()) return;
        pool.submit(item.index, clip.bytes(), audio.place(item.index, clip.bytes(), spill));
    };
    VoiceFindings voice;
    std::vector<ClipFacts> facts;
    try {
        voice = FindVoiceFindings(options.directory, records, measure);
        facts = pool.finish();
    } catch (const std::runtime_error& error) {
        throw ReportError(error.what());
    }

    std::vector<double> loudness;
    for (const ClipFacts& fact : facts)
        // Short clips, measured ungated, are shown but kept out of the
        // voice's figures: a beep is no measure for speech.
        if (fact.measured && std::isfinite(fact.lufs) && fact.ungatedSeconds == 0) loudness.push_back(fact.lufs);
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
        const ClipFacts& fact = facts[item.index];
        std::vector<LevelFlag> flags;
        if (fact.measured) {
            flags = LevelFlags(fact.measures);
            if (fact.ungatedSeconds == 0)
                if (const auto flag = LoudnessFlag(fact.lufs, median)) flags.push_back(*flag);
        }
        Json json = ItemJson(item, flags);
        const std::string status = json["status"];
        if (status == "ok") ++counts.ok;
        if (status == "warning") ++counts.warning;
        if (status == "failed") ++counts.failed;
        for (const LevelFlag& flag : flags) ++flagCounts[flag.kind];
        if (!fact.measured) {
            ++formats["refused"];
        } else {
            ++formats[json["format"].get<std::string>()];
            totalSeconds += item.pcmLength / 32000.0;
            if (fact.ungatedSeconds > 0) {
                ++ungated;
                json["lufsMethod"] = "short clip: measured ungated over " + Fixed(fact.ungatedSeconds, 2) + " s";
            }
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
        for (std::size_t index = 0; index < facts.size(); ++index) {
            const ClipFacts& fact = facts[index];
            if (!fact.measured) continue;
            out << "<script type=\"application/json\" id=\"adlib-item-" << index << "\">";
            if (audio.hasSource(index)) {
                // The detail object with its audio as one more member. The
                // source is a data: URI in base64 or a percent-encoded
                // relative URL: ASCII with nothing that JSON or the script
                // element would need escaped.
                out.write(fact.detailJson.data(), static_cast<std::streamsize>(fact.detailJson.size() - 1));
                out << ",\"audio\":\"";
                audio.writeSource(out, index);
                out << "\"}";
            } else {
                out << fact.detailJson;
            }
            out << "</script>\n";
        }
    };
    const std::string title = TitleText(options);
    TemporaryOutput file(options.output);
    WritePage(file.stream(), title, JsonForScript(data), writeItemBlocks);
    file.commit();
    return counts;
}

}  // namespace adlib_tool
