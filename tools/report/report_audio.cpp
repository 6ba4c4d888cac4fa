#include "report/report_audio.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "catalog/text_escape.h"
#include "clip/wav_output.h"
#include "report/page_text.h"

namespace adlib_tool {
namespace {

std::string Mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

std::string WavFileBytes(const std::string& pcm) {
    std::string file = CanonicalWavHeader(static_cast<std::uint32_t>(pcm.size()));
    file += pcm;
    if (pcm.size() & 1) file += '\0';
    return file;
}

ReportAudio::ReportAudio(AudioMode requested, std::uint64_t embedLimitBytes, std::filesystem::path folder,
                         std::string folderLink)
    : requested_(requested),
      mode_(requested),
      embedLimitBytes_(embedLimitBytes),
      folder_(std::move(folder)),
      folderLink_(std::move(folderLink)) {}

void ReportAudio::add(std::size_t index, adlib::Bytes pcm) {
    if (mode_ == AudioMode::None) return;
    ++clips_;
    totalBytes_ += pcm.size;
    std::string bytes(reinterpret_cast<const char*>(pcm.data), pcm.size);
    if (mode_ == AudioMode::Embed && totalBytes_ > embedLimitBytes_) switchToLinks();
    if (mode_ == AudioMode::Embed) {
        embedded_.emplace(index, std::move(bytes));
    } else {
        writeFile(index, bytes);
    }
}

void ReportAudio::switchToLinks() {
    mode_ = AudioMode::Link;
    for (const auto& [index, pcm] : embedded_) writeFile(index, pcm);
    embedded_.clear();
}

std::string ReportAudio::fileName(std::size_t index) const {
    char name[32];
    std::snprintf(name, sizeof name, "item-%05zu.wav", index);
    return name;
}

void ReportAudio::writeFile(std::size_t index, const std::string& pcm) {
    if (linked_.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder_, error);
        if (error)
            throw std::runtime_error("cannot create the audio folder " + EscapeBytes(folder_.string()) + ": " +
                                     error.message());
    }
    const std::filesystem::path file = folder_ / fileName(index);
    const std::string bytes = WavFileBytes(pcm);
    PcmOutput output(file.string());
    if (output.isOpen()) output.write(bytes.data(), bytes.size());
    if (!output.isOpen() || !output.finish())
        throw std::runtime_error("cannot write " + EscapeBytes(file.string()));
    linked_[index] = true;
}

std::optional<std::string> ReportAudio::source(std::size_t index) const {
    if (mode_ == AudioMode::Embed) {
        const auto found = embedded_.find(index);
        if (found == embedded_.end()) return std::nullopt;
        return "data:audio/wav;base64," + Base64(WavFileBytes(found->second));
    }
    if (mode_ == AudioMode::Link && linked_.count(index)) return folderLink_ + "/" + fileName(index);
    return std::nullopt;
}

std::string ReportAudio::description() const {
    const std::string amount = std::to_string(clips_) + (clips_ == 1 ? " clip, " : " clips, ") +
                               Mebibytes(totalBytes_) + " of 16 kHz 16-bit PCM";
    switch (mode_) {
        case AudioMode::None: return "Audio left out (--audio none).";
        case AudioMode::Embed: return "Audio embedded in this file: " + amount + ", as the library delivers it.";
        case AudioMode::Link:
            if (requested_ == AudioMode::Embed)
                return "Audio linked, not embedded: " + amount + " is more than the " + Mebibytes(embedLimitBytes_) +
                       " that are embedded; the WAV files are in the folder " + EscapeBytes(folder_.filename().string()) +
                       " beside this file.";
            return "Audio linked (--audio link): " + amount + " as WAV files in the folder " +
                   EscapeBytes(folder_.filename().string()) + " beside this file.";
    }
    return {};
}

}  // namespace adlib_tool
