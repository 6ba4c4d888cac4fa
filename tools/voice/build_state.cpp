#include "voice/build_state.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "catalog/catalog_file.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"

namespace adlib_tool {
namespace {

const char kVersionLine[] = "# adlib build state 1";
const char kColumnsLine[] =
    "# fileName\tsource\tsourceSize\tsourceTime\tsourceHash\toptions\toutputSize\toutputTime\toutputHash"
    "\tsourceClippedRuns";

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
    std::istringstream in(text);
    in >> value;
    return !text.empty() && in && in.peek() == std::char_traits<char>::eof();
}

}  // namespace

std::optional<FileStamp> StampOf(const std::filesystem::path& file) {
#if !defined(_WIN32)
    // One system call where std::filesystem takes two: a rebuild stamps
    // every recording and every clip.
    struct stat status;
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
#else
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    const auto time = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(size), static_cast<std::int64_t>(time.time_since_epoch().count())};
#endif
}

BuildState ReadBuildState(const std::filesystem::path& file) {
    BuildState state;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kVersionLine) return state;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = Fields(line);
        // Files written before the clipped-runs column have nine fields.
        if (fields.size() != 9 && fields.size() != 10) continue;
        ClipState clip;
        clip.fileName = UnescapeBytes(fields[0]);
        clip.source = UnescapeBytes(fields[1]);
        clip.sourceHash = fields[4];
        clip.options = UnescapeBytes(fields[5]);
        clip.outputHash = fields[8];
        if (!ParseNumber(fields[2], clip.sourceStamp.size) || !ParseNumber(fields[3], clip.sourceStamp.time) ||
            !ParseNumber(fields[6], clip.outputStamp.size) || !ParseNumber(fields[7], clip.outputStamp.time) ||
            (fields.size() == 10 && !ParseNumber(fields[9], clip.sourceClippedRuns)))
            continue;
        state[VoiceFileKey(clip.fileName)] = clip;
    }
    return state;
}

std::string WriteBuildState(const std::filesystem::path& file, const BuildState& state) {
    std::string text = std::string(kVersionLine) + "\n" + kColumnsLine + "\n";
    for (const auto& entry : state) {
        const ClipState& clip = entry.second;
        text += EscapeBytes(clip.fileName) + '\t' + EscapeBytes(clip.source) + '\t' +
                std::to_string(clip.sourceStamp.size) + '\t' + std::to_string(clip.sourceStamp.time) + '\t' +
                clip.sourceHash + '\t' + EscapeBytes(clip.options) + '\t' + std::to_string(clip.outputStamp.size) +
                '\t' + std::to_string(clip.outputStamp.time) + '\t' + clip.outputHash + '\t' +
                std::to_string(clip.sourceClippedRuns) + '\n';
    }
    return WriteFileReplacing(file, text);
}

}  // namespace adlib_tool
