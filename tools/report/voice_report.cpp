#include "report/voice_report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#if defined(__linux__)
#include <fcntl.h>
#endif

#include "base/number_text.h"
#include "base/replacing_file.h"
#include "base/wave_formats.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "clip/clip_flags.h"
#include "clip/clip_paths.h"
#include "clip/output_file.h"
#include "clip/wave_header_probe.h"
#include "report/clip_facts.h"
#include "report/page_assets.h"
#include "report/page_config.h"
#include "report/page_text.h"
#include "report/review_sources.h"
#include "voice/findings_json.h"
#include "voice/voice_findings.h"

namespace adlib_tool {
namespace {

Json Number(double value) {
    if (!std::isfinite(value)) return nullptr;
    return std::round(value * 100) / 100;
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
    return LevelFlag{"loudness", FixedDecimals(lufs, 1) + " LUFS, " + FixedDecimals(std::fabs(off), 1) + " LU " +
                                     (off < 0 ? "below" : "above") + " the voice's median of " +
                                     FixedDecimals(median, 1) + " LUFS (more than " +
                                     FixedDecimals(kLoudnessSpreadLu, 0) + " LU)"};
}

// The title as the page shows it: UTF-8 (invalid bytes replaced).
std::string TitleText(const ReportOptions& options) {
    if (options.title) return ValidUtf8(*options.title);
    return "Voice report: " + EscapeBytes(options.directory);
}

// The page template holds markers where the tool puts its parts: writes
// the template's text up to `marker`, then the part, and moves `html` past
// the marker.
void Put(std::ostream& out, std::string_view& html, std::string_view marker, const std::function<void()>& part) {
    const std::size_t at = html.find(marker);
    if (at == std::string_view::npos) throw ReportError("the page template lacks " + std::string(marker));
    out << html.substr(0, at);
    part();
    html.remove_prefix(at + marker.size());
}

// The page up to its data: ready before any clip is measured.
void WritePageHead(std::ostream& out, std::string_view& html, const std::string& title) {
    // The page's own files must not end the elements they sit in; a
    // careless edit of them would otherwise break every report.
    const auto holds = [](std::string_view text, std::string_view part) { return text.find(part) != text.npos; };
    if (holds(PageCss(), "</") || holds(PageScript(), "</script") || holds(PageScript(), "<!--"))
        throw ReportError("the page's style or script would end its element early");
    Put(out, html, "<!--adlib:title-->", [&] { out << HtmlEscape(title); });
    Put(out, html, "/*adlib:style*/", [&] { out << PageCss(); });
}

// The rest of the page, from its data on.
void WritePageBody(std::ostream& out, std::string_view& html, const std::function<void(std::ostream&)>& writeData,
                   const std::function<void(std::ostream&)>& writeItemBlocks) {
    Put(out, html, "<!--adlib:data-->", [&] {
        out << "<script type=\"application/json\" id=\"adlib-report\">";
        writeData(out);
        out << "</script>\n";
    });
    Put(out, html, "/*adlib:script*/", [&] { out << PageScript(); });
    // The items' detail elements come after the script, so that the first
    // rows are drawn before the browser has parsed them all.
    Put(out, html, "<!--adlib:items-->", [&] { writeItemBlocks(out); });
    out << html;
}

// The page is a file with its linked audio beside it, and never one of the
// files it reports on.
void RefuseOutput(const ReportOptions& options) {
    const std::string shown = EscapeBytes(options.output);
    const ResolvedOutput output = ResolveOutput(options.output);
    if (output.kind == OutputKind::Stream || output.kind == OutputKind::Other)
        throw ReportError(shown + ": is " + OutputKindText(options.output) +
                          "; a report is written as a file, with its linked audio beside it: name a file");
    if (const std::string fault = GuardedOutputFault(options.output, VoiceOwnFiles(options.directory, true, true));
        !fault.empty())
        throw ReportError(shown + ": " + fault + "; a report never replaces a voice's own files");
}

// The voice folder's own name, for the page's storage and its exports.
std::string VoiceName(const std::string& directory) {
    std::filesystem::path folder = std::filesystem::absolute(directory).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    return EscapeBytes(folder.filename().string());
}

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

// A page with its audio is tens of megabytes, synced before it takes its
// place: its pages go to the disk while the rest is written, rather than
// all at the sync.
constexpr std::uint64_t kWritebackBytes = 8u << 20;

void StartWriteback(ReplacingFile& file) {
#if defined(__linux__)
    if (file.streaming() || !file.isOpen() || !file.failure().empty()) return;
    errno = 0;
    if (std::fflush(file.file()) != 0) {
        file.NoteFailure("cannot write", errno);
        return;
    }
    sync_file_range(fileno(file.file()), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
}

}  // namespace

ReportCounts WriteVoiceReport(const ReportOptions& options, const std::vector<AudioItemRecord>& records) {
    RefuseOutput(options);
    // The page goes to its temporary as its parts are ready, the first of
    // them now: a page that cannot be written says so before any clip is
    // measured.
    ReplacingFile file(options.output);
    if (!file.isOpen()) throw ReportError(EscapeBytes(file.failure()));
    ReplacingFileStream stream(file);
    std::string_view html = PageHtml();
    WritePageHead(stream, html, TitleText(options));
    const std::filesystem::path output(options.output);
    std::filesystem::path audioFolder = output;
    audioFolder.replace_extension();
    audioFolder += "-audio";
    ReportAudio audio(options.audio, options.embedLimitBytes, audioFolder,
                      PercentEncode(audioFolder.filename().string()));
    SweepFolder(audioFolder);

    // The library loads on this thread (as check does) while the pool
    // measures the clips already loaded, each clip handed over as loaded;
    // its levels are check's, measured once as it classified the item.
    MeasurePool pool(records.size());
    const auto measure = [&](const ItemFindings& item, LoadedClip& clip) {
        if (item.failed()) return;
        const std::string fileName(adlib::FieldText(item.record.fileName));
        const std::filesystem::path clipFile = HostPath(CompletePath(StoredDirectory(options.directory), fileName));
        ReportAudio::Placement placement = audio.place(item.index, clipFile, clip.bytes().size);
        // Clips kept to embed before the limit was passed go to their WAV
        // files now, from the data: URIs the workers made of them.
        if (!placement.spilled.empty()) pool.writeKept(placement.spilled);
        MeasureJob job;
        job.index = item.index;
        job.clip = std::move(clip);
        job.samplePeak = item.measures.levels.peakMagnitude;
        job.embed = placement.embed;
        job.file = placement.file;
        pool.submit(std::move(job));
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

    const std::map<std::string, ReviewSource> sources = ReadReviewSources(options.directory);

    // The loudness against the voice's median is the report's own note:
    // check cannot measure it (it needs libebur128 and every clip), so it
    // leaves the item's status, which every command gives alike, as it is.
    // A short clip measured ungated stays out of it, as it stays out of
    // the median.
    const auto notesOf = [&](const ClipFacts& fact) {
        std::vector<LevelFlag> notes;
        if (fact.measured && fact.ungatedSeconds == 0)
            if (const auto flag = LoudnessFlag(fact.lufs, median)) notes.push_back(*flag);
        return notes;
    };

    // The summary first, from the records: the page's data is then written
    // item by item, never held whole.
    std::map<std::string, std::size_t> formats;
    std::map<std::string, std::size_t> flagCounts;
    double totalSeconds = 0;
    std::size_t ungated = 0;
    for (const ItemFindings& item : voice.items) {
        const ClipFacts& fact = facts[item.index];
        for (const LevelFlag& flag : item.flags) ++flagCounts[flag.kind];
        for (const LevelFlag& flag : notesOf(fact)) ++flagCounts[flag.kind];
        if (!fact.measured) {
            ++formats["refused"];
            continue;
        }
        ++formats[AcceptedFormatName(item.formatTag)];
        totalSeconds += item.pcmLength / 32000.0;
        if (fact.ungatedSeconds > 0) ++ungated;
    }
    Json summary = StatusCountsJson(voice.counts);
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
    data["voice"] = VoiceName(options.directory);
    // The page keeps a reviewer's marks under the voice folder's absolute
    // path, so reports written from anywhere share them.
    data["storageKey"] = EscapeBytes(std::filesystem::absolute(options.directory).lexically_normal().string());
    data["config"] = PageConfig();
    data["thresholds"] = {{"silenceMs", kLongSilenceMs},
                          {"shortMs", kShortClipMs},
                          {"quietRmsDbfs", kQuietRmsDbfs},
                          {"loudnessLu", kLoudnessSpreadLu}};
    data["summary"] = std::move(summary);
    data["items"] = Json::array();

    // The recordings that a page may play beside each clip.
    std::vector<std::optional<std::filesystem::path>> sourceFiles(voice.items.size());
    // One item's row of the data, as JSON text.
    const auto rowText = [&](const ItemFindings& item) {
        const ClipFacts& fact = facts[item.index];
        Json json = ItemJson(item, notesOf(fact));
        if (fact.measured) {
            const Levels& levels = item.measures.levels;
            if (fact.ungatedSeconds > 0)
                json["lufsMethod"] =
                    "short clip: measured ungated over " + FixedDecimals(fact.ungatedSeconds, 2) + " s";
            json["duration"] = item.pcmLength / 32000.0;
            json["peak"] = Number(levels.peakDbfs);
            json["rms"] = Number(levels.rmsDbfs);
            json["lufs"] = Number(fact.lufs);
            json["lead"] = std::round(levels.leadingSilenceMs);
            json["trail"] = std::round(levels.trailingSilenceMs);
            json["truePeak"] = Number(fact.truePeak);
            json["thumb"] = Base64(fact.thumbnail);
            json["hash"] = fact.hash;
            Json runs = Json::array();
            for (const SampleRun& run : item.measures.clippedRuns) runs.push_back({run.start, run.length});
            json["clippedRuns"] = std::move(runs);
        }
        const auto source = sources.find(VoiceFileKey(std::string(adlib::FieldText(item.record.fileName))));
        const bool knowsSource = source != sources.end();
        json["text"] = knowsSource ? EscapeBytes(source->second.text) : std::string();
        json["source"] = knowsSource ? EscapeBytes(source->second.source) : std::string();
        json["sourceClipped"] = nullptr;
        if (knowsSource && source->second.sourceClipped) json["sourceClipped"] = *source->second.sourceClipped;
        if (knowsSource && !source->second.source.empty() && fact.measured) {
            std::error_code error;
            if (std::filesystem::is_regular_file(source->second.source, error))
                sourceFiles[item.index] = source->second.source;
        }
        return JsonForScript(json);
    };
    // The data as one JSON object, its last member the items: they are
    // made a batch at a time on every core and written in order.
    const auto writeData = [&](std::ostream& out) {
        const std::string head = JsonForScript(data);
        constexpr std::string_view kEmptyItems = "[]}";
        if (head.size() < kEmptyItems.size() || head.compare(head.size() - kEmptyItems.size(), kEmptyItems.size(), kEmptyItems) != 0)
            throw ReportError("the page's data does not end with its items");
        out.write(head.data(), static_cast<std::streamsize>(head.size() - 2));
        constexpr std::size_t kBatch = 1024;
        std::vector<std::string> rows;
        for (std::size_t first = 0; first < voice.items.size(); first += kBatch) {
            rows.resize(std::min(kBatch, voice.items.size() - first));
            ForEachInParallel(rows.size(), [&](std::size_t i) { rows[i] = rowText(voice.items[first + i]); });
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (first + i > 0) out << ',';
                out << rows[i];
            }
        }
        out << "]}";
    };

    // Each item's detail goes in its own element, parsed only when opened.
    const auto writeItemBlocks = [&](std::ostream& out) {
        const auto embedsClip = [&](std::size_t index) {
            return audio.hasSource(index) && audio.mode() == AudioMode::Embed;
        };
        std::uint64_t unflushed = 0;
        constexpr std::size_t kBatch = 1024;
        std::vector<std::string> plots;
        for (std::size_t first = 0; first < facts.size(); first += kBatch) {
            const std::size_t count = std::min(kBatch, facts.size() - first);
            // A page that holds the clip draws its plots from the PCM; one
            // without gets the compact envelope and spectrogram thumbnail,
            // and the clip's link. Made on every core, a batch at a time.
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
                if (unflushed >= kWritebackBytes) {
                    StartWriteback(file);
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
                if (const auto& source = sourceFiles[index]) {
                    if (audio.mode() == AudioMode::Link) {
                        item.member("sourceAudio", FileUrl(*source));
                    } else if (audio.mode() == AudioMode::Embed && options.embedSources) {
                        std::ifstream in(*source, std::ios::binary);
                        if (in) {
                            item.asciiMember("sourceAudio",
                                             [&](std::ostream& to) { WriteSourceDataUri(to, in, *source); });
                        } else {
                            item.member("sourceAudio", "");
                            item.member("sourceMissing", true);
                        }
                    }
                }
                item.close();
                out << "</script>\n";
            }
        }
    };
    ReportCounts counts;
    counts.status = voice.counts;
    counts.audio = audio.description();
    WritePageBody(stream, html, writeData, writeItemBlocks);
    // The linked clips were written unsynced; they reach the disk before
    // the page that links them takes its place.
    if (audio.mode() == AudioMode::Link)
        if (const std::string error = SyncFileSystemOf(audioFolder); !error.empty())
            throw ReportError("cannot write " + EscapeBytes(audioFolder.string()) + ": " + error);
    if (const std::string failure = file.Commit(); !failure.empty()) throw ReportError(EscapeBytes(failure));
    return counts;
}

}  // namespace adlib_tool
