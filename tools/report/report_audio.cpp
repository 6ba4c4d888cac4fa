#include "report/report_audio.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "catalog/text_escape.h"
#include "clip/wave_header.h"
#include "replacing_file.h"
#include "report/page_text.h"
#include "count_text.h"

namespace adlib_tool {
namespace {

std::string Mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// One and the same file, however its name is spelt: device and inode where
// the host tells them, else the path as it stands.
std::string FileIdentity(const std::filesystem::path& file) {
#if !defined(_WIN32)
    struct stat status;
    if (stat(file.c_str(), &status) == 0)
        return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
#endif
    return file.string();
}

std::string LinkName(std::size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "item-%05zu.wav", index);
    return name;
}

}  // namespace

void WriteWavFile(const std::filesystem::path& file, adlib::Bytes pcm) {
    // The report syncs the folder's file system once, before the page takes
    // its place, and sweeps the folder once, before the first clip.
    ReplaceOptions options;
    options.syncFile = false;
    options.sweepLeftovers = false;
    ReplacingFile output(file, options);
    output.Write(CanonicalWavHeader(static_cast<std::uint32_t>(pcm.size)));
    output.Write(pcm.data, pcm.size);
    if (pcm.size & 1) output.Write("", 1);
    if (const std::string failure = output.Commit(); !failure.empty())
        throw std::runtime_error("cannot write " + EscapeBytes(failure));
}

ReportAudio::ReportAudio(AudioMode requested, std::uint64_t embedLimitBytes, std::filesystem::path folder,
                         std::string folderLink)
    : requested_(requested),
      mode_(requested),
      embedLimitBytes_(embedLimitBytes),
      folder_(std::move(folder)),
      folderLink_(std::move(folderLink)) {}

std::optional<std::filesystem::path> ReportAudio::linkFile(std::size_t index, const std::string& key,
                                                           std::uint64_t bytes) {
    if (const auto known = linkByFile_.find(key); known != linkByFile_.end()) {
        linked_.emplace(index, known->second);
        return std::nullopt;
    }
    if (linked_.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder_, error);
        if (error)
            throw std::runtime_error("cannot create the audio folder " + EscapeBytes(folder_.string()) + ": " +
                                     error.message());
    }
    const std::string name = LinkName(index);
    linked_.emplace(index, name);
    linkByFile_.emplace(key, name);
    ++clips_;
    totalBytes_ += bytes;
    return folder_ / name;
}

std::optional<std::filesystem::path> ReportAudio::place(std::size_t index, const std::filesystem::path& clipFile,
                                                        adlib::Bytes pcm, const Spill& spill) {
    if (mode_ == AudioMode::None) return std::nullopt;
    const std::string key = FileIdentity(clipFile);
    ++items_;
    itemBytes_ += pcm.size;
    if (mode_ == AudioMode::Embed && totalBytes_ + pcm.size > embedLimitBytes_) {
        // From here on the counts are of the WAV files written.
        mode_ = AudioMode::Link;
        clips_ = 0;
        totalBytes_ = 0;
        for (auto& [kept, clip] : embedded_) {
            const std::uint64_t size = clip.pcm.size();
            if (const auto file = linkFile(kept, clip.key, size)) spill(std::move(clip.pcm), *file);
        }
        embedded_.clear();
    }
    if (mode_ == AudioMode::Link) return linkFile(index, key, pcm.size);
    ++clips_;
    totalBytes_ += pcm.size;
    embedded_.emplace(index, Kept{key, std::string(reinterpret_cast<const char*>(pcm.data), pcm.size)});
    return std::nullopt;
}

bool ReportAudio::hasSource(std::size_t index) const {
    if (mode_ == AudioMode::Embed) return embedded_.count(index) != 0;
    return mode_ == AudioMode::Link && linked_.count(index) != 0;
}

void ReportAudio::writeSource(std::ostream& out, std::size_t index) const {
    if (mode_ == AudioMode::Link) {
        out << folderLink_ << '/' << linked_.at(index);
        return;
    }
    const std::string& pcm = embedded_.at(index).pcm;
    // Header and samples in base64 in pieces, without joining them first.
    // The 44-byte header and the first PCM byte are 15 whole groups; every
    // further piece but the last is a multiple of 3 bytes, so only the end
    // is padded.
    std::string head = CanonicalWavHeader(static_cast<std::uint32_t>(pcm.size()));
    const std::size_t borrowed = std::min<std::size_t>(1, pcm.size());
    head.append(pcm, 0, borrowed);
    std::string_view rest(pcm);
    rest.remove_prefix(borrowed);
    out << "data:audio/wav;base64," << Base64(head);
    constexpr std::size_t kPiece = 3 * 16384;
    while (rest.size() > kPiece) {
        out << Base64(rest.substr(0, kPiece));
        rest.remove_prefix(kPiece);
    }
    std::string last(rest);
    if (pcm.size() & 1) last += '\0';  // the pad byte the RIFF size counts
    out << Base64(last);
}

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
