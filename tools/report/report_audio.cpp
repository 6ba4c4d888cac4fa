/*
 * Sends each item's clip either into the page as a data: URI or into a WAV file in a folder beside
 * it. Items pass one by one through place(), which keeps running totals and can move mode_ once,
 * from Embed to Link, when the next clip would pass the limit; it then hands back the items
 * embedded so far. It writes no audio itself: the caller does that with the paths it gets.
 * hasSource, link and description read the same state, so their answers are settled only after the
 * last item is placed.
 */
#include "report/report_audio.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "base/count_text.h"
#include "base/number_text.h"
#include "base/replacing_file.h"
#include "base/wave_header.h"
#include "catalog/text_escape.h"
#include "report/page_text.h"

namespace adlib_tool {
namespace {

std::string Mebibytes(std::uint64_t bytes) {
    return FixedDecimals(static_cast<double>(bytes) / (1024.0 * 1024.0), 1) + " MiB";
}

// One and the same file, however its name is spelt: device and inode where
// the host tells them, else the path as it stands.
std::string FileIdentity(const std::filesystem::path& file) {
#if !defined(_WIN32)
    // stat follows links, so a clip and a link to it get one identity. The colon keeps device 1,
    // inode 23 (1:23) apart from device 12, inode 3 (12:3).
    struct stat status;
    if (stat(file.c_str(), &status) == 0)
        return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
#endif
    return file.string();
}

// Five digits is the least width, not a limit: 7 gives item-00007.wav, 123456 gives
// item-123456.wav. The longest 64-bit index needs 30 bytes with its terminator, so the buffer cuts
// no name short.
std::string LinkName(std::size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "item-%05zu.wav", index);
    return name;
}

}  // namespace

namespace {

void WriteWavBytes(const std::filesystem::path& file, std::string_view header, adlib::Bytes pcm, bool pad) {
    // The report syncs the folder's file system once, before the page takes
    // its place, and sweeps the folder once, before the first clip.
    ReplaceOptions options;
    options.syncFile = false;
    options.sweepLeftovers = false;
    options.refuseLinks = true;  // the report makes no links: one here was planted
    ReplacingFile output(file, options);
    output.Write(header);
    if (pcm.size > 0) output.Write(pcm.data, pcm.size);
    if (pad) output.Write("", 1);
    if (const Done written = output.Commit(); !written.ok())
        throw std::runtime_error("cannot write " + EscapeBytes(written.message()));
}

constexpr std::string_view kWavUriPrefix = "data:audio/wav;base64,";

// Compares names only, so both paths must already be resolved. For the folder /v, /v/a yields a
// and lies inside, while /w yields ../w and does not; /v itself yields a dot and counts as inside.
bool LiesIn(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const std::filesystem::path inside = path.lexically_relative(folder);
    return !inside.empty() && *inside.begin() != "..";
}

}  // namespace

const char kReportAudioMark[] = ".adlib-report-audio";

Done AudioFolderFault(const std::filesystem::path& folder, const std::filesystem::path& voice) {
    namespace fs = std::filesystem;
    const std::string shown = EscapeBytes(folder.string());
    std::error_code error;
    // The folder need not exist yet: weakly_canonical resolves the part that does and appends the
    // rest, so links higher up are followed before the paths are compared.
    const fs::path real = fs::weakly_canonical(fs::absolute(folder), error);
    const fs::path voiceReal = fs::weakly_canonical(fs::absolute(voice), error);
    // Tested before LiesIn, which holds for equal paths too and would give the other message.
    if (real == voiceReal)
        return Failed(shown + ": the folder of the page's linked clips would be the voice's folder, and its WAV files "
                              "would replace the voice's clips; name the page elsewhere");
    if (LiesIn(voiceReal, real))
        return Failed(shown + ": the folder of the page's linked clips would lie inside the voice " +
                      EscapeBytes(voiceReal.string()) + ", which a report never writes into; name the page elsewhere");
    // symlink_status looks at the name itself, so a dangling link counts as existing and is
    // refused below, where status would find nothing there.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) return {};
    if (fs::is_symlink(status))
        return Failed(shown + ": is a link; the page's linked clips go only into a folder the report made");
    if (!fs::is_directory(status))
        return Failed(shown + ": exists and is not a folder (the folder of the page's linked clips)");
    if (!fs::is_regular_file(fs::symlink_status(folder / kReportAudioMark, error)))
        return Failed(shown + ": a folder that no report made (it holds no " + kReportAudioMark +
                      "); the page's linked clips go only into a folder of the report's own: remove it or name the "
                      "page elsewhere");
    return {};
}

void WriteWavFile(const std::filesystem::path& file, adlib::Bytes pcm) {
    WriteWavBytes(file, CanonicalWavHeader(static_cast<std::uint32_t>(pcm.size)), pcm, pcm.size & 1);
}

std::string WavDataUri(adlib::Bytes pcm) {
    // Header and samples in base64 without joining them first: the 44-byte
    // header and the first PCM byte are 15 whole groups, the rest but its
    // last byte (the pad byte the RIFF size counts, where the PCM is odd)
    // follows.
    std::string uri(kWavUriPrefix);
    // Room for header, samples, a possible pad byte and rounding up: 5 PCM bytes give 52 / 3 * 4 =
    // 68 characters, exactly the base64 of 50 bytes. Even sizes may reserve one group too many.
    uri.reserve(kWavUriPrefix.size() + (44 + pcm.size + 1 + 2) / 3 * 4);
    std::string head = CanonicalWavHeader(static_cast<std::uint32_t>(pcm.size));
    // Without this byte the 44-byte header would end in base64 padding, and nothing could follow
    // it. Empty PCM borrows none, and then the padding ends the text.
    const std::size_t borrowed = std::min<std::size_t>(1, pcm.size);
    head.append(reinterpret_cast<const char*>(pcm.data), borrowed);
    AppendBase64(uri, head);
    std::string_view rest(reinterpret_cast<const char*>(pcm.data) + borrowed, pcm.size - borrowed);
    // With 5 PCM bytes, 4 remain: one whole group, then one sample byte and the pad. With 7, 6
    // remain: two whole groups, then the pad byte alone.
    if (pcm.size & 1) {
        // Whole groups, then the end with its pad byte.
        const std::size_t whole = rest.size() / 3 * 3;
        AppendBase64(uri, rest.substr(0, whole));
        std::string last(rest.substr(whole));
        last += '\0';
        AppendBase64(uri, last);
    } else {
        AppendBase64(uri, rest);
    }
    return uri;
}

void WriteWavFileOfDataUri(const std::filesystem::path& file, std::string_view uri) {
    if (uri.substr(0, kWavUriPrefix.size()) != kWavUriPrefix)
        throw std::runtime_error("cannot write " + EscapeBytes(file.string()) + ": the clip was not kept");
    const std::string wav = DecodeBase64(uri.substr(kWavUriPrefix.size()));
    // The decoded text already holds the header, the samples and any pad byte, so all of it goes
    // in as the header.
    WriteWavBytes(file, wav, adlib::Bytes{}, false);
}

ReportAudio::ReportAudio(AudioMode requested, std::uint64_t embedLimitBytes, std::filesystem::path folder,
                         std::string folderLink, std::filesystem::path voice)
    : requested_(requested),
      mode_(requested),
      embedLimitBytes_(embedLimitBytes),
      folder_(std::move(folder)),
      folderLink_(std::move(folderLink)),
      voice_(std::move(voice)) {}

std::optional<std::filesystem::path> ReportAudio::linkFile(std::size_t index, const std::string& key,
                                                           std::uint64_t bytes) {
    if (const auto known = linkByFile_.find(key); known != linkByFile_.end()) {
        linked_.emplace(index, known->second);
        return std::nullopt;
    }
    // An empty linked_ means nothing was linked yet, so the check, the folder and the mark come
    // once, before the first path is handed out.
    if (linked_.empty()) {
        if (const Done allowed = AudioFolderFault(folder_, voice_); !allowed.ok())
            throw std::runtime_error(allowed.message());
        // Made here, beside the page (whose folder exists), and marked as
        // the report's own, so that a later report with --force may write
        // into it again.
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(folder_, error)))
            std::filesystem::create_directory(folder_, error);
        if (error)
            throw std::runtime_error("cannot create the audio folder " + EscapeBytes(folder_.string()) + ": " +
                                     error.message());
        ReplaceOptions options;
        options.refuseLinks = true;
        if (const Done written =
                ReplaceFileWith(folder_ / kReportAudioMark, "made by adlib report: the WAV files a page links\n",
                                options);
            !written.ok())
            throw std::runtime_error("cannot write " + EscapeBytes(written.message()));
    }
    // The first item to use a clip file names the WAV: if items 3 and 8 share one, both link
    // item-00003.wav and clips_ rises by one.
    const std::string name = LinkName(index);
    linked_.emplace(index, name);
    linkByFile_.emplace(key, name);
    ++clips_;
    totalBytes_ += bytes;
    return folder_ / name;
}

ReportAudio::Placement ReportAudio::place(std::size_t index, const std::filesystem::path& clipFile,
                                          std::uint64_t bytes) {
    Placement placement;
    if (mode_ == AudioMode::None) return placement;
    const std::string key = FileIdentity(clipFile);
    ++items_;
    itemBytes_ += bytes;
    // With a limit of 100, clips of 60 and 30 are embedded; a third of 20 would make 110, so all
    // three are linked. A total equal to the limit still embeds.
    if (mode_ == AudioMode::Embed && totalBytes_ + bytes > embedLimitBytes_) {
        // From here on the counts are of the WAV files written.
        mode_ = AudioMode::Link;
        clips_ = 0;
        totalBytes_ = 0;
        // Spilled items go first, in index order, so the current item reuses a spilled item's WAV
        // where both read the same clip file.
        for (const auto& [kept, clip] : embedded_)
            placement.spilled.push_back({kept, linkFile(kept, clip.key, clip.bytes)});
        embedded_.clear();
    }
    if (mode_ == AudioMode::Link) {
        placement.file = linkFile(index, key, bytes);
        return placement;
    }
    ++clips_;
    totalBytes_ += bytes;
    embedded_.emplace(index, Kept{key, bytes});
    placement.embed = true;
    return placement;
}

bool ReportAudio::hasSource(std::size_t index) const {
    if (mode_ == AudioMode::Embed) return embedded_.count(index) != 0;
    return mode_ == AudioMode::Link && linked_.count(index) != 0;
}

// at() throws std::out_of_range for an item that was not linked, so this holds only in Link mode,
// after hasSource says yes.
std::string ReportAudio::link(std::size_t index) const { return folderLink_ + '/' + linked_.at(index); }

// While embedding, items_ and clips_ rise together, so the part about items appears only when
// linked items share files.
std::string ReportAudio::description() const {
    std::string amount = Counted(clips_, "clip", "clips") + ", " + Mebibytes(totalBytes_) + " of 16 kHz 16-bit PCM";
    // Linked items that share a clip file share its WAV file.
    if (items_ != clips_)
        amount += " for " + Counted(items_, "item", "items") + " (" + Mebibytes(itemBytes_) + " together)";
    switch (mode_) {
        case AudioMode::None: return "Audio left out (--audio none).";
        case AudioMode::Embed: return "Audio embedded in this file: " + amount + ", as the library delivers it.";
        case AudioMode::Link:
            if (requested_ == AudioMode::Embed)
                return "Audio linked, not embedded: " + amount + " is more than the " + Mebibytes(embedLimitBytes_) +
                       " that are embedded; the WAV files are in the folder " +
                       EscapeBytes(folder_.filename().string()) + " beside this file.";
            return "Audio linked (--audio link): " + amount + " as WAV files in the folder " +
                   EscapeBytes(folder_.filename().string()) + " beside this file.";
    }
    return {};
}

}  // namespace adlib_tool
