/*
 * Names, lists, writes and reads back the studio's take files. TakeStem turns an item's name into
 * a stem, from which TakeFile builds the path and TakeNumbersOnDisk recognises existing takes, so
 * the naming pattern has to stay the same in both. A TakeWriter is constructed with the final
 * frame count, fed through Write and finished by Commit, which refuses a take of any other length.
 * ReadTake accepts just the header layout it expects from that writer.
 */
#include "studio/take_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/wave_header.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kWaveTagFloat = 3;

bool PlainByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '+' || c == '=' || c == ',';
}

std::string TakeSuffix(unsigned number) { return "-take-" + std::to_string(number) + ".wav"; }

// Goes from the highest byte down, for sizes up to 4: the bytes 80 BB 00 00 give 0xBB80, or 48000.
std::uint32_t ReadLe(const unsigned char* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

}  // namespace

// ".a b" becomes "%2Ea%20b". A '%' is itself escaped, as %25, so two different non-empty names
// cannot share a stem.
std::string TakeStem(const std::string& name, std::uint16_t id) {
    if (name.empty()) return "id-" + std::to_string(id);
    static const char hex[] = "0123456789ABCDEF";
    std::string stem;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (PlainByte(c) && !(i == 0 && c == '.')) {
            stem += static_cast<char>(c);
        } else {
            stem += '%';
            stem += hex[c >> 4];
            stem += hex[c & 15];
        }
    }
    return stem;
}

fs::path TakeFile(const fs::path& takes, const std::string& stem, unsigned number) {
    return takes / stem / (stem + TakeSuffix(number));
}

std::vector<unsigned> TakeNumbersOnDisk(const fs::path& takes, const std::string& stem) {
    std::vector<unsigned> numbers;
    std::error_code error;
    const std::string prefix = stem + "-take-";
    // A missing folder sets `error`, so the loop does not run and the list is empty.
    for (fs::directory_iterator entry(takes / stem, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".wav") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        // At most six digits keeps stoul within range, and refusing a leading zero leaves one
        // spelling per number, the one TakeFile produces.
        if (digits.empty() || digits.size() > 6 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (!entry->is_regular_file(error)) continue;
        numbers.push_back(static_cast<unsigned>(std::stoul(digits)));
    }
    // Directory order is unspecified; sorting the numbers rather than the names puts 10 after 9.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TakeWriter::TakeWriter(const fs::path& file, unsigned rate, std::uint64_t frames) : expected_(frames * 4) {
    std::error_code error;
    // A prompt's folder is the studio's own: a link there would put the
    // take wherever it points.
    if (fs::is_symlink(fs::symlink_status(file.parent_path(), error))) {
        failure_ = file.parent_path().string() + ": a link; the studio writes takes only into folders of its own";
        return;
    }
    fs::create_directories(file.parent_path(), error);
    if (error) {
        failure_ = file.parent_path().string() + ": cannot create the folder: " + error.message();
        return;
    }
    ReplaceOptions options;
    options.keepExisting = true;  // a take is never written over
    file_ = std::make_unique<ReplacingFile>(file, options);
    if (!file_->status().ok()) return;
    // The size field has 32 bits, so frames * 4 must fit it; 600 seconds at 192000 Hz make
    // 460,800,000 bytes. The header bypasses TakeWriter::Write, so written_ counts sample bytes
    // alone.
    file_->Write(WaveHeader(kWaveTagFloat, rate, 32, static_cast<std::uint32_t>(expected_)));
}

bool TakeWriter::Write(const char* bytes, std::size_t count) {
    if (!file_ || !file_->status().ok()) return false;
    // Checked before counting, so refused bytes never enter written_.
    if (written_ + count > expected_) {
        file_->NoteFailure("more samples than announced", 0);
        return false;
    }
    written_ += count;
    return file_->Write(bytes, count);
}

Done TakeWriter::status() const {
    if (!file_) return Failed(failure_);
    return file_->status();
}

Done TakeWriter::Commit() {
    if (Done writable = status(); !writable.ok()) return writable;
    // The header already announces expected_ bytes, so a shorter take would contradict it; it is
    // discarded instead of taking its name.
    if (written_ != expected_) {
        file_->Discard();
        return Failed("the take ended after " + std::to_string(written_) + " of " + std::to_string(expected_) +
                      " bytes");
    }
    return file_->Commit();
}

Result<TakeSamples> ReadTake(const fs::path& file) {
    TakeSamples take;
    std::ifstream in(file, std::ios::binary);
    unsigned char header[44];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return Failed(file.string() + ": cannot read the take");
    // Fixed offsets: format tag at 20, channels at 22, bits per sample at 34, "data" at 36. A WAVE
    // file with an extra chunk before its data is refused.
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVEfmt ", 8) != 0 ||
        ReadLe(header + 20, 2) != kWaveTagFloat || ReadLe(header + 22, 2) != 1 || ReadLe(header + 34, 2) != 32 ||
        std::memcmp(header + 36, "data", 4) != 0)
        return Failed(file.string() + ": not a take written by the studio (mono 32-bit float WAVE)");
    take.rate = ReadLe(header + 24, 4);
    const std::uint32_t bytes = ReadLe(header + 40, 4);
    take.samples.resize(bytes / 4);
    // The bytes go straight into the floats, which relies on a little-endian host.
    if (!in.read(reinterpret_cast<char*>(take.samples.data()), static_cast<std::streamsize>(take.samples.size() * 4)))
        return Failed(file.string() + ": the take is shorter than its header says");
    return take;
}

}  // namespace adlib_tool
