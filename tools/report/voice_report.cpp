#include "report/voice_report.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <system_error>

#if defined(__linux__)
#include <fcntl.h>
#endif

#include "base/noise_floor.h"
#include "base/replacing_file.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "clip/output_file.h"
#include "report/block_spool.h"
#include "report/measured_voice.h"
#include "report/page_assets.h"
#include "report/page_config.h"
#include "report/page_text.h"
#include "report/report_items.h"
#include "report/report_rows.h"
#include "report/report_summary.h"

namespace adlib_tool {
namespace {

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
// REPORT-audio beside REPORT.html.
std::filesystem::path AudioFolderOf(const std::filesystem::path& output) {
    std::filesystem::path folder = output;
    folder.replace_extension();
    folder += "-audio";
    return folder;
}

void RefuseOutput(const ReportOptions& options) {
    const std::string shown = EscapeBytes(options.output);
    const ResolvedOutput output = ResolveOutput(options.output);
    if (output.kind == OutputKind::Stream || output.kind == OutputKind::Other)
        throw ReportError(shown + ": is " + OutputKindText(options.output) +
                          "; a report is written as a file, with its linked audio beside it: name a file");
    if (const Done allowed = CheckVoiceOutput(options.output, VoiceOwnFiles(options.directory, true, true));
        !allowed.ok())
        throw ReportError(shown + ": " + allowed.message() + "; a report never replaces a voice's own files");
    // Linked clips are asked for: the folder is judged before anything is
    // measured (an embedded page that grows past its limit is judged when
    // it spills).
    if (options.audio == AudioMode::Link)
        if (const Done allowed = AudioFolderFault(AudioFolderOf(options.output), options.directory); !allowed.ok())
            throw ReportError(allowed.message());
}

// The voice folder's own name, for the page's storage and its exports.
std::string VoiceName(const std::string& directory) {
    std::filesystem::path folder = std::filesystem::absolute(directory).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();
    return EscapeBytes(folder.filename().string());
}

// A page with its audio is tens of megabytes, synced before it takes its
// place: its pages go to the disk while the rest is written, rather than
// all at the sync.
constexpr std::uint64_t kWritebackBytes = 8u << 20;

void StartWriteback(ReplacingFile& file) {
#if defined(__linux__)
    if (file.streaming() || !file.isOpen() || !file.status().ok()) return;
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

// The audio's mode as the page's script names it.
const char* AudioModeName(AudioMode mode) {
    switch (mode) {
        case AudioMode::Embed: return "embed";
        case AudioMode::Link: return "link";
        case AudioMode::None: return "none";
    }
    return "none";
}

// The page's data up to its items: everything the page needs before its
// first row.
Json PageData(const ReportOptions& options, const ReportAudio& audio, const MeasuredVoice& measured) {
    Json data;
    data["title"] = TitleText(options);
    data["folder"] = EscapeBytes(options.directory);
    data["audio"] = {{"mode", AudioModeName(audio.mode())}, {"text", audio.description()}};
    data["voice"] = VoiceName(options.directory);
    // The page keeps a reviewer's marks under the voice folder's absolute
    // path, so reports written from anywhere share them.
    data["storageKey"] = EscapeBytes(std::filesystem::absolute(options.directory).lexically_normal().string());
    data["config"] = PageConfig();
    data["thresholds"] = {{"silenceMs", kLongSilenceMs},
                          {"shortMs", kShortClipMs},
                          {"quietRmsDbfs", kQuietRmsDbfs},
                          {"loudnessLu", kLoudnessSpreadLu},
                          {"minSnrDb", kDefaultMinSnrDb}};
    data["summary"] = SummaryJson(measured);
    data["items"] = Json::array();
    return data;
}

// The data as one JSON object, its last member the items, written a row
// at a time after the rest.
void WriteData(std::ostream& out, const Json& data, const MeasuredVoice& measured) {
    const std::string head = JsonForScript(data);
    constexpr std::string_view kEmptyItems = "[]}";
    if (head.size() < kEmptyItems.size() ||
        head.compare(head.size() - kEmptyItems.size(), kEmptyItems.size(), kEmptyItems) != 0)
        throw ReportError("the page's data does not end with its items");
    out.write(head.data(), static_cast<std::streamsize>(head.size() - 2));
    WriteRows(out, measured);
    out << "]}";
}

}  // namespace

ReportCounts WriteVoiceReport(const ReportOptions& options, const std::vector<AudioItemRecord>& records) {
    RefuseOutput(options);
    // The page goes to its temporary as its parts are ready, the first of
    // them now: a page that cannot be written says so before any clip is
    // measured.
    ReplacingFile file(options.output);
    if (!file.isOpen()) throw ReportError(EscapeBytes(file.status().message()));
    ReplacingFileStream stream(file);
    std::string_view html = PageHtml();
    WritePageHead(stream, html, TitleText(options));
    const std::filesystem::path output(options.output);
    const std::filesystem::path audioFolder = AudioFolderOf(output);
    ReportAudio audio(options.audio, options.embedLimitBytes, audioFolder,
                      PercentEncode(audioFolder.filename().string()), options.directory);
    // What killed reports left, in a folder of the report's own only.
    if (AudioFolderFault(audioFolder, options.directory).ok()) SweepFolder(audioFolder);

    // Each item's block is written to the spool as soon as its clip is
    // measured, unless its clip may yet be embedded; the page takes them
    // after its rows.
    BlockSpool spool(ResolveOutput(output).real.parent_path());
    const MeasuredVoice measured =
        MeasureVoice(options.directory, records, audio, [&](std::string_view block) { spool.Write(block); });
    const Json data = PageData(options, audio, measured);
    WritePageBody(
        stream, html, [&](std::ostream& out) { WriteData(out, data, measured); },
        [&](std::ostream& out) {
            if (audio.mode() != AudioMode::Embed) {
                out.flush();
                spool.CopyInto(file, kWritebackBytes, [&] { StartWriteback(file); });
                return;
            }
            ItemBlockOptions blocks;
            blocks.embedSources = options.embedSources;
            blocks.writebackBytes = kWritebackBytes;
            blocks.startWriteback = [&] { StartWriteback(file); };
            WriteItemBlocks(out, measured, measured.recordings, blocks);
        });
    // The linked clips were written unsynced; they reach the disk before
    // the page that links them takes its place.
    if (audio.mode() == AudioMode::Link)
        if (const Done synced = SyncFileSystemOf(audioFolder); !synced.ok())
            throw ReportError("cannot write " + EscapeBytes(audioFolder.string()) + ": " + synced.message());
    if (const Done written = file.Commit(); !written.ok()) throw ReportError(EscapeBytes(written.message()));
    ReportCounts counts;
    counts.status = measured.voice.counts;
    counts.audio = audio.description();
    return counts;
}

}  // namespace adlib_tool
