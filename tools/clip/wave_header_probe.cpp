#include "clip/wave_header_probe.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "adlib.h"
#include "base/count_text.h"
#include "base/number_text.h"
#include "base/shown_text.h"
#include "base/wave_formats.h"
#include "catalog/text_escape.h"
#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

constexpr char kAccepted[] = "only 16000 Hz 16-bit PCM, or 8000 Hz 8-bit A-law or μ-law, is accepted";

// Takes exactly four bytes with no terminator, so the caller must have that many.
std::string IdText(const unsigned char* id) {
    return "\"" + EscapeBytes(std::string(reinterpret_cast<const char*>(id), 4)) + "\"";
}

// Space counts as printable here, since ids such as "fmt " are padded with it.
bool LooksLikeChunkId(const unsigned char* id) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    return true;
}

// A path as a shell takes it back: bare where that is safe, else in single
// quotes; a name with bytes outside printable ASCII (which the tool shows
// as \xNN everywhere) as $'...', in which the shell reads \xNN as the byte.
std::string ShellWord(const std::filesystem::path& file) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string text = file.string();
    if (EscapeBytes(text) != text) {
        std::string quoted = "$'";
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            // Inside $'...' a quote would end the word and a backslash would start an escape, so
            // each gets a backslash in front.
            if (c == '\'' || c == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (byte >= 0x20 && byte <= 0x7E) {
                quoted += c;
            } else {
                // Two digits are written for each byte, high half first: byte 0xE9 becomes \xE9.
                quoted += "\\x";
                quoted += kHex[byte >> 4];
                quoted += kHex[byte & 0x0F];
            }
        }
        return quoted + "'";
    }
    // An empty path is not bare, because it would vanish from the command line; it comes out as
    // ''.
    const bool bare = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                              "0123456789_./+-,:@%") == std::string::npos;
    if (bare) return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, stands escaped and
    // reopens it: it's.wav becomes 'it'\''s.wav'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What `adlib conform` makes of the file: a clip the library accepts, as
// 16 kHz 16-bit PCM unless the file is G.711 (kept in its law; conform
// keeps it by itself only at 8 kHz, so the law is named).
std::string ConformAdvice(const std::filesystem::path& file, const char* what, std::uint16_t tag = 0) {
    std::string line = "adlib conform " + ShellWord(file) + " -o OUT.wav";
    // With the default tag 0 no format is named, and the command is left to choose.
    if (tag == kWaveTagALaw || tag == kWaveTagMuLaw) line += std::string(" --format ") + FormatWord(tag);
    return std::string("; conform ") + what + ": " + line;
}

// The tail that every WAVE_FORMAT_EXTENSIBLE sub-format GUID of a plain
// format tag shares (the tag is in its first two bytes).
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Formats that conform reads (through libsndfile) at rates it takes;
// `subFormat` is the plain tag an extensible format carries, or 0.
bool Conformable(std::uint16_t tag, std::uint32_t rate, std::uint16_t bits, std::uint16_t channels,
                 std::uint16_t subFormat) {
    if (rate < 1000 || rate > 768000 || channels == 0) return false;
    // An extensible header is judged by the plain tag inside it. If none was recognised, subFormat
    // is 0 and the switch answers false.
    if (tag == 0xFFFE) tag = subFormat;
    switch (tag) {
        case 1: return bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case 3: return bits == 32 || bits == 64;
        case 6:
        case 7: return bits == 8;
        default: return false;
    }
}

// Files that are no WAVE but a recording conform reads, by their first
// bytes; null for anything else.
const char* RecordingKind(const unsigned char* head, std::size_t got) {
    // Each test first makes sure that enough bytes were read, since the rest of the buffer is not
    // filled for a short file.
    if (got >= 4 && std::memcmp(head, "fLaC", 4) == 0) return "FLAC";
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0) return "Ogg";
    if (got >= 4 && std::memcmp(head, "RF64", 4) == 0) return "RF64";
    if (got >= 4 && std::memcmp(head, "caff", 4) == 0) return "CAF";
    // FORM also opens other kinds of file, so the type at offset 8 has to match as well, which
    // takes 12 bytes.
    if (got >= 12 && std::memcmp(head, "FORM", 4) == 0 &&
        (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
        return "AIFF";
    if (got >= 3 && std::memcmp(head, "ID3", 3) == 0) return "MP3";
    return nullptr;
}

// Reads at absolute offsets; a short read says how much it got. The first
// 64 KiB, where a header and the chunks before the samples lie, are read
// once, with one request, and served from memory; only a read beyond them
// goes to the file (a stream that seeks refills its buffer each time).
class FileBytes {
public:
    static constexpr std::size_t kHeadBytes = 64 * 1024;

    explicit FileBytes(const std::filesystem::path& file) : in_(file, std::ios::binary) {
        std::error_code error;
        size_ = std::filesystem::file_size(file, error);
        if (error) size_ = 0;
        open_ = static_cast<bool>(in_);
        if (!open_) return;
        head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHeadBytes)));
        in_.read(reinterpret_cast<char*>(head_.data()), static_cast<std::streamsize>(head_.size()));
        head_.resize(static_cast<std::size_t>(in_.gcount()));
        // All of the file as measured is held (or it shrank meanwhile).
        headIsAll_ = head_.size() < kHeadBytes;
    }
    bool isOpen() const { return open_; }
    std::uint64_t size() const { return size_; }
    std::size_t read(std::uint64_t offset, unsigned char* out, std::size_t count) {
        if (offset >= size_) return 0;
        if (offset <= head_.size() && (headIsAll_ || offset + count <= head_.size())) {
            const std::size_t got = std::min<std::size_t>(count, head_.size() - static_cast<std::size_t>(offset));
            std::memcpy(out, head_.data() + offset, got);
            return got;
        }
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<std::size_t>(in_.gcount());
    }

private:
    std::ifstream in_;
    bool open_ = false;
    std::uint64_t size_ = 0;
    std::vector<unsigned char> head_;
    bool headIsAll_ = false;
};

// What is kept of the chunk passed over last, so that a failed search can name it.
struct SkippedChunk {
    unsigned char id[4] = {};
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint64_t end = 0;  // where the library looks for the next chunk
};

// The library's walk (rules/wave_rules.h) over the file as it was measured,
// at offsets counted here. Besides, it notes an odd chunk followed by what
// looks like a pad byte, which the library does not skip.
class ProbeSource {
public:
    explicit ProbeSource(FileBytes& bytes) : bytes_(bytes) {}

    bool ReadWord(unsigned char (&word)[4]) {
        const std::size_t got = bytes_.read(offset_, word, sizeof word);
        // Advances by what was really read, so after a short read the position is still inside the
        // file or at its end.
        offset_ += got;
        return got == sizeof word;
    }

    // Only the format fields are read; the rest of the body is counted.
    bool ReadFormatBody(std::uint32_t size, unsigned char (&fields)[adlib::kTestedFormatBytes], std::uint32_t& held) {
        // The comparison keeps the unsigned subtraction from wrapping when the position is at or
        // behind the measured end.
        const std::uint64_t present = bytes_.size() > offset_ ? bytes_.size() - offset_ : 0;
        // Limited by a 32-bit size, so the cast loses nothing. A body of 40 bytes with 30 left in
        // the file gives 30.
        held = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, present));
        if (held >= sizeof fields && bytes_.read(offset_, fields, sizeof fields) < sizeof fields)
            held = 0;  // the file shrank since it was measured
        offset_ += held;
        chunkStart_ = offset_;
        // A body that is cut off is no failure here; the walk learns of it through `held`.
        return true;
    }

    // Called with the id and size already read, so offset_ is at the body and chunkStart_ still at
    // the id. A chunk at offset 36 with size 5 has its body at 44 and its end at 49. If byte 49 is
    // 0 and bytes 50 to 53 look like an id, a pad byte is noted, yet the walk goes on at 49 as the
    // library does.
    void SkipChunk(const unsigned char (&id)[4], std::uint32_t size) {
        SkippedChunk chunk;
        std::memcpy(chunk.id, id, sizeof chunk.id);
        chunk.offset = chunkStart_;
        chunk.size = size;
        // Added in 64 bits, so a size near 4 GiB does not wrap. The end may lie behind the file's
        // end; reads from there give 0 bytes.
        chunk.end = offset_ + size;
        unsigned char after[5];
        if (chunk.end < bytes_.size() && size % 2 == 1 && bytes_.read(chunk.end, after, sizeof after) == sizeof after &&
            after[0] == 0 && LooksLikeChunkId(after + 1)) {
            padWarnings_.push_back("the " + IdText(id) + " chunk at offset " + std::to_string(chunk.offset) +
                                   " has the odd size " + std::to_string(size) +
                                   " and a pad byte behind it; the library does not skip pad bytes, so it reads the "
                                   "next chunk id one byte early");
            // Replaced by each later find, so the note names the last such chunk, while the
            // warnings keep them all.
            padNote_ = " (the pad byte behind the " + IdText(id) + " chunk threw the search off)";
        }
        lastSkipped_ = chunk;
        offset_ = chunk.end;
        chunkStart_ = offset_;
    }

    std::uint64_t position() const { return offset_; }
    // Where the chunk that the walk reads now (or last read) begins.
    std::uint64_t chunkStart() const { return chunkStart_; }
    const std::optional<SkippedChunk>& lastSkipped() const { return lastSkipped_; }
    const std::vector<std::string>& padWarnings() const { return padWarnings_; }
    const std::string& padNote() const { return padNote_; }

private:
    FileBytes& bytes_;
    std::uint64_t offset_ = 0;
    std::uint64_t chunkStart_ = 0;
    std::optional<SkippedChunk> lastSkipped_;
    std::vector<std::string> padWarnings_;
    std::string padNote_;
};

// The other fields keep their defaults, so a refusal made here carries no warnings and no data
// chunk.
WaveInspection Refused(std::int32_t code, std::string why) {
    WaveInspection inspection;
    inspection.expectedResult = code;
    inspection.refusal = std::move(why);
    return inspection;
}

// The path comes from a catalogue: shown as text, so that the message is
// one line of text wherever it goes (a terminal, check's JSON).
std::string OpenFailure(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    const std::string shown = ShownText(file.string());
    if (!std::filesystem::exists(status)) return "there is no file " + shown;
    if (std::filesystem::is_directory(status)) return shown + " is a directory";
    if (std::filesystem::is_fifo(status)) return shown + " is a FIFO, not a file";
    if (std::filesystem::is_character_file(status) || std::filesystem::is_block_file(status))
        return shown + " is a device, not a file";
    if (!std::filesystem::is_regular_file(status)) return shown + " is not a regular file";
    return shown + " cannot be read";
}

}  // namespace

std::string SizeText(std::uint64_t bytes) {
    if (bytes < 10240) return Counted(bytes, "byte", "bytes");
    const char* units[] = {"kB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (unit < 2 && value >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    return FixedDecimals(value, 1) + " " + units[unit];
}

WaveInspection InspectWave(const std::filesystem::path& file) {
    std::error_code error;
    // Tested before opening, because opening a FIFO for reading can wait until something writes to
    // it.
    if (!std::filesystem::is_regular_file(file, error)) return Refused(ADLIB_ERR_OPEN_FAILED, OpenFailure(file));
    FileBytes bytes(file);
    if (!bytes.isOpen()) return Refused(ADLIB_ERR_OPEN_FAILED, OpenFailure(file));

    ProbeSource source(bytes);
    const adlib::WaveWalk walk = adlib::WalkWave(source);
    const std::int32_t result = adlib::WaveResult(walk.stop);
    // The header's first bytes, for the words of a refusal.
    unsigned char head[20];
    // Does not disturb the walk's position, which ProbeSource counts for itself.
    const std::size_t got = bytes.read(0, head, sizeof head);
    const adlib::WaveFormatFields& format = walk.format;
    switch (walk.stop) {
        case adlib::WaveStop::riffId: {
            // Fewer than four bytes cannot be shown as an id. The next cases check `got` in the
            // same way: 12 bytes for the form type and 16 for the first chunk's id.
            if (got < 4) return Refused(result, "the file holds only " + std::to_string(got) + " bytes");
            std::string why = "the file starts with " + IdText(head) + ", not \"RIFF\"";
            if (const char* kind = RecordingKind(head, got))
                why += std::string(" (it looks like ") + kind + ")" + ConformAdvice(file, "makes a WAVE clip of it");
            return Refused(result, why);
        }
        case adlib::WaveStop::formId:
            if (got < 12) return Refused(result, "the file ends inside the RIFF header");
            return Refused(result, "the RIFF form is " + IdText(head + 8) + ", not \"WAVE\"");
        case adlib::WaveStop::formatId:
            if (got < 16) return Refused(result, "the file ends before the \"fmt \" chunk");
            return Refused(result,
                           "a " + IdText(head + 12) + " chunk stands before the \"fmt \" chunk, which must come first");
        case adlib::WaveStop::formatSize: return Refused(result, "the file ends inside the \"fmt \" chunk's size");
        case adlib::WaveStop::formatTooSmall:
            return Refused(result, "the \"fmt \" chunk holds " + std::to_string(walk.formatSize) +
                                       " bytes; its format fields need " + std::to_string(adlib::kTestedFormatBytes));
        case adlib::WaveStop::noMemory:  // never met here: this walk holds the format fields alone
        case adlib::WaveStop::formatFields:
            return Refused(result, "the file ends inside the \"fmt \" chunk's format fields");
        case adlib::WaveStop::formatRefused: {
            std::string why = WaveFormatName(format.tag, format.rate, format.bits) + ": " + kAccepted;
            std::uint16_t subFormat = 0;
            unsigned char extension[24];
            // The format fields begin at offset 20 and take 16 bytes, so the extension starts at
            // 36. Its 24 bytes end with the sub-format GUID: the tag is at 8 and 9, the shared
            // tail from 10 to 23. A chunk of at least 40 bytes is needed to hold both parts.
            if (format.tag == 0xFFFE && walk.formatSize >= 40 &&
                bytes.read(36, extension, sizeof extension) == sizeof extension &&
                std::memcmp(extension + 10, kSubFormatTail, sizeof kSubFormatTail) == 0)
                subFormat = adlib::ReadLe16(extension + 8);
            // For an extensible file the inner tag is passed on, so that A-law or mu-law inside it
            // is still named in the command.
            if (Conformable(format.tag, format.rate, format.bits, format.channels, subFormat))
                why += ConformAdvice(file, "makes one of it", format.tag == 0xFFFE ? subFormat : format.tag);
            return Refused(result, why);
        }
        case adlib::WaveStop::formatBody:
            return Refused(result, "the file ends inside the \"fmt \" chunk (" + std::to_string(walk.formatHeld) +
                                       " of its " + std::to_string(walk.formatSize) + " bytes)");
        default: break;
    }

    // The walk reached the chunks behind "fmt ".
    WaveInspection inspection;
    inspection.expectedResult = result;
    // The channel count alone does not lead to a refusal here, so it becomes a warning, which is
    // kept even if the search for "data" fails later.
    if (format.channels != 1)
        inspection.warnings.push_back(std::to_string(format.channels) +
                                      " channels: the library delivers the interleaved samples as one channel" +
                                      ConformAdvice(file, "mixes them to one (or takes one with --channel)"));
    inspection.warnings.insert(inspection.warnings.end(), source.padWarnings().begin(), source.padWarnings().end());
    const std::string& padNote = source.padNote();
    const std::optional<SkippedChunk>& last = source.lastSkipped();
    switch (walk.stop) {
        case adlib::WaveStop::chunkId:
            // Three endings are told apart by where the last skipped chunk ends: exactly at the
            // file's end, behind it because its size claims too much, or before it. In the last
            // case, or when no chunk was skipped, too few bytes were left for another id: with a
            // chunk ending at 48 in a file of 50 bytes, two remain.
            if (last && last->end == bytes.size())
                inspection.refusal = "no \"data\" chunk: the file ends with the " + IdText(last->id) +
                                     " chunk at offset " + std::to_string(last->offset) + padNote;
            else if (last && last->end > bytes.size())
                inspection.refusal = "the " + IdText(last->id) + " chunk at offset " + std::to_string(last->offset) +
                                     " claims " + std::to_string(last->size) + " bytes, past the end of the file (" +
                                     std::to_string(bytes.size()) + " bytes)" + padNote;
            else
                inspection.refusal =
                    "no \"data\" chunk: the file ends at offset " + std::to_string(bytes.size()) + padNote;
            break;
        case adlib::WaveStop::chunkSize: {
            unsigned char id[4];
            // The source keeps only where the chunk begins, so its id is read again from there.
            // The walk had already read all four bytes.
            bytes.read(source.chunkStart(), id, sizeof id);
            inspection.refusal = "no \"data\" chunk: the file ends inside the size of the " + IdText(id) +
                                 " chunk at offset " + std::to_string(source.chunkStart()) + padNote;
            break;
        }
        case adlib::WaveStop::dataSize: inspection.refusal = "the file ends inside the \"data\" chunk's size"; break;
        default: {
            const std::uint32_t dataSize = walk.dataSize;
            // The position is just behind the size field. Everything from there to the file's end
            // is counted, including chunks after the samples, so `held` can exceed the declared
            // size without a warning.
            const std::uint64_t held = bytes.size() - source.position();
            inspection.dataFound = true;
            inspection.formatTag = format.tag;
            inspection.dataSize = dataSize;
            inspection.dataHeld = held;
            if (dataSize > held) {
                const std::uint64_t missing = dataSize - held;
                // One millisecond is 32 bytes of 16 kHz 16-bit PCM, or 8 bytes of 8 kHz G.711. A
                // PCM chunk that claims 64000 bytes and holds 32000 gives 1000 ms. The division
                // rounds down, so fewer than 32 missing PCM bytes show as 0 ms.
                const std::uint64_t missingMs = format.tag == adlib::kTagPcm ? missing / 32 : missing / 8;
                inspection.warnings.push_back(
                    "declares " + SizeText(dataSize) + " of samples but holds " + SizeText(held) +
                    " (the \"data\" chunk claims " + std::to_string(dataSize) + " bytes, the file holds " +
                    std::to_string(held) + "); the library takes the size as stated, so the clip ends in " +
                    std::to_string(missingMs) + " ms of silence; the tool measures and writes only what the file holds");
            }
        }
    }
    return inspection;
}

}  // namespace adlib_tool
